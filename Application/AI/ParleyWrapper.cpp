/*
 * Turns an AI operation into a chat, sends it, and reduces the reply to a text and a flag. Each
 * operation builds its messages and goes through sendChat. sendChat takes the client factory under
 * the mutex, creates a ParleyRequest and returns it at once. The key read, the send and the reply
 * handling all happen on a global queue. The request is shared by the caller, who may cancel it,
 * and by the worker, which checks it before sending and finishes it with the result of handle().
 */
#include "Application/AI/ParleyWrapper.h"

#include "Application/AI/ParleyCommands.h"
#include "Application/AI/ParleyKey.h"
#include "Application/AI/ParleyPrompts.h"
#include "Application/AI/ParleyRequest.h"
#include "Parley/Parley.h"
#include "Platform/Foundation/Dispatch.h"

namespace scrivloom {
namespace {

using parley::Chat;

// Sent as the temperature of every chat; see query().
constexpr double kTemperature = 0.7;

std::shared_ptr<parley::ParleyProtocol> defaultClient(parley::Parley::Configuration configuration,
                                                      std::shared_ptr<parley::URLSessionProtocol> session) {
    return std::make_shared<parley::Parley>(std::move(configuration), std::move(session));
}

// QString::toStdString gives UTF-8, the form the chat content is sent in.
Chat message(Chat::Role role, const QString& content) {
    return {role, content.toStdString()};
}

}  // namespace

ParleyWrapper& ParleyWrapper::shared() {
    // The object is allocated once and never deleted, so no static destructor runs for it.
    static ParleyWrapper* const wrapper = new ParleyWrapper();
    return *wrapper;
}

parley::ChatQuery ParleyWrapper::query(std::vector<Chat> messages) {
    parley::ChatQuery chat;
    chat.model = parley::model::gpt3_5Turbo;
    chat.messages = std::move(messages);
    chat.temperature = kTemperature;
    return chat;
}

ParleyWrapper::Request ParleyWrapper::summarize(const QString& text, Completion completion) {
    return send(text, ParleyPrompts::kSummarize, std::move(completion));
}

ParleyWrapper::Request ParleyWrapper::improveWriting(const QString& text, Completion completion) {
    return send(text, ParleyPrompts::kImprove, std::move(completion));
}

ParleyWrapper::Request ParleyWrapper::fixSpellingAndGrammar(const QString& text, Completion completion) {
    return send(text, ParleyPrompts::kSpelling, std::move(completion));
}

ParleyWrapper::Request ParleyWrapper::explain(const QString& text, Completion completion) {
    return send(text, ParleyPrompts::kExplain, std::move(completion));
}

ParleyWrapper::Request ParleyWrapper::translate(const QString& text, const QString& language,
                                                Completion completion) {
    return send(text, ParleyPrompts::translate(language), std::move(completion));
}

ParleyWrapper::Request ParleyWrapper::freeform(const QString& text, Completion completion) {
    // Freeform sends the text alone as one user message, with no system instruction and no task
    // prompt.
    return sendChat({message(Chat::Role::user, text)}, std::move(completion));
}

void ParleyWrapper::setClientFactory(ClientFactory factory) {
    std::lock_guard lock(mutex_);
    factory_ = std::move(factory);
}

ParleyWrapper::Request ParleyWrapper::send(const QString& text, const QString& prompt,
                                           Completion completion) {
    // The order is system instruction, then task prompt, then text, so the text comes after the
    // prompt's closing colon.
    return sendChat({message(Chat::Role::system, ParleyPrompts::kSystemInstruction),
                     message(Chat::Role::user, prompt), message(Chat::Role::user, text)},
                    std::move(completion));
}

ParleyWrapper::Request ParleyWrapper::sendChat(std::vector<Chat> messages, Completion completion) {
    ClientFactory factory;
    {
        std::lock_guard lock(mutex_);
        // The factory is copied under the lock, so a setClientFactory call during a run does not
        // affect a request already being sent; a null factory means defaultClient.
        factory = factory_ ? factory_ : ClientFactory(defaultClient);
    }
    auto request = std::make_shared<ParleyRequest>(std::move(completion));
    // Reading the key may wait for the keyring's unlock prompt: never on the caller's thread.
    platform::Dispatch::global().async(
        [factory = std::move(factory), messages = std::move(messages), request]() mutable {
            std::string key;
            const auto status = readParleyKey(key);
            // A request cancelled while the key was being read sends nothing; its completion
            // already ran with the cancellation message.
            if (request->hasEnded()) {
                return;
            }
            if (status != platform::KeychainStatus::Success) {
                // The key went away, or became unreadable, after the command looked:
                // the run still has to end.
                request->finish(keyFailureMessage(status), false);
                return;
            }
            // From the sending on: the wait for the keyring's unlock prompt is the user's own.
            request->startDeadline(kRequestDeadline);
            // Each run gets a new client built on the request's own session, so ending the request
            // stops this client's transfers.
            factory(parley::Parley::Configuration(key, std::nullopt, parleyRequestHost(),
                                                  parley::Parley::kDefaultTimeoutInterval),
                    request->session())
                ->chats(query(std::move(messages)), [request](parley::Result<parley::ChatResult> result) {
                    handle(result, [&request](std::optional<QString> text, bool success) {
                        // finish() does nothing if the deadline or a cancel already ended the
                        // request.
                        request->finish(std::move(text), success);
                    });
                });
        });
    return request;
}

void ParleyWrapper::handle(const parley::Result<parley::ChatResult>& result, const Completion& completion) {
    if (!completion) {
        return;
    }
    // There are three outcomes: an error gives its description and false, an empty choices list
    // gives no text and false, and otherwise the first choice's content is returned unchanged with
    // true.
    if (!result) {
        completion(QString::fromStdString(result.error().localizedDescription()), false);
    } else if (result->choices.empty()) {
        completion(std::nullopt, false);
    } else {
        completion(QString::fromStdString(result->choices.front().message.content), true);
    }
}

}  // namespace scrivloom
