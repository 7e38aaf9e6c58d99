#include "Application/AI/ParleyWrapper.h"

#include "Application/AI/ParleyCommands.h"
#include "Application/AI/ParleyKey.h"
#include "Application/AI/ParleyPrompts.h"
#include "Parley/Parley.h"
#include "Platform/Foundation/Dispatch.h"

namespace scrivloom {
namespace {

using parley::Chat;

constexpr double kTemperature = 0.7;

std::shared_ptr<parley::ParleyProtocol> defaultClient(parley::Parley::Configuration configuration) {
    return std::make_shared<parley::Parley>(std::move(configuration));
}

Chat message(Chat::Role role, const QString& content) {
    return {role, content.toStdString()};
}

}  // namespace

ParleyWrapper& ParleyWrapper::shared() {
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

void ParleyWrapper::summarize(const QString& text, Completion completion) {
    send(text, ParleyPrompts::kSummarize, std::move(completion));
}

void ParleyWrapper::improveWriting(const QString& text, Completion completion) {
    send(text, ParleyPrompts::kImprove, std::move(completion));
}

void ParleyWrapper::fixSpellingAndGrammar(const QString& text, Completion completion) {
    send(text, ParleyPrompts::kSpelling, std::move(completion));
}

void ParleyWrapper::explain(const QString& text, Completion completion) {
    send(text, ParleyPrompts::kExplain, std::move(completion));
}

void ParleyWrapper::translate(const QString& text, const QString& language, Completion completion) {
    send(text, ParleyPrompts::translate(language), std::move(completion));
}

void ParleyWrapper::freeform(const QString& text, Completion completion) {
    sendChat({message(Chat::Role::user, text)}, std::move(completion));
}

void ParleyWrapper::setClientFactory(ClientFactory factory) {
    std::lock_guard lock(mutex_);
    factory_ = std::move(factory);
}

void ParleyWrapper::send(const QString& text, const QString& prompt, Completion completion) {
    sendChat({message(Chat::Role::system, ParleyPrompts::kSystemInstruction),
              message(Chat::Role::user, prompt), message(Chat::Role::user, text)},
             std::move(completion));
}

void ParleyWrapper::sendChat(std::vector<Chat> messages, Completion completion) {
    ClientFactory factory;
    {
        std::lock_guard lock(mutex_);
        factory = factory_ ? factory_ : ClientFactory(defaultClient);
    }
    // Reading the key may wait for the keyring's unlock prompt: never on the caller's thread.
    platform::Dispatch::global().async([factory = std::move(factory), messages = std::move(messages),
                                        completion = std::move(completion)]() mutable {
        std::string key;
        const auto status = readParleyKey(key);
        if (status != platform::KeychainStatus::Success) {
            // The key went away, or became unreadable, after the command looked:
            // the run still has to end.
            if (completion) {
                completion(keyFailureMessage(status), false);
            }
            return;
        }
        factory(parley::Parley::Configuration(key, std::nullopt, parleyRequestHost(),
                                              parley::Parley::kDefaultTimeoutInterval))
            ->chats(query(std::move(messages)),
                    [completion = std::move(completion)](parley::Result<parley::ChatResult> result) {
                        handle(result, completion);
                    });
    });
}

void ParleyWrapper::handle(const parley::Result<parley::ChatResult>& result, const Completion& completion) {
    if (!completion) {
        return;
    }
    if (!result) {
        completion(QString::fromStdString(result.error().localizedDescription()), false);
    } else if (result->choices.empty()) {
        completion(std::nullopt, false);
    } else {
        completion(QString::fromStdString(result->choices.front().message.content), true);
    }
}

}  // namespace scrivloom
