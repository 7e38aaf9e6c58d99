#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Parley/Parley.h"
#include "Parley/ParleyProtocol.h"

namespace scrivloom {

// The application's one door to the chat-completion service. Each operation
// wraps the text in a chat of a fixed system instruction and a task prompt
// (only the text, for freeform), reads the user's key, sends the chat with
// model "gpt-3.5-turbo" and temperature 0.7 through a new client, and reduces
// the answer to a text and a success flag:
// - the first choice's content, untrimmed, with true;
// - no text with false when the answer has no choices;
// - the error's description with false (for the service's error object, its
//   message exactly);
// - without a key to send (none stored, or the keychain could not be read),
//   keyFailureMessage() with false and nothing sent.
// The key is read on a worker, and the completion runs on a worker thread,
// never on the caller's.
class ParleyWrapper {
public:
    using Completion = std::function<void(std::optional<QString> text, bool success)>;
    // Makes the client of a run from its configuration: the key, the host of
    // parleyRequestHost(), no organization and the default timeout. The default makes
    // a parley::Parley with the shared session.
    using ClientFactory =
        std::function<std::shared_ptr<parley::ParleyProtocol>(parley::Parley::Configuration configuration)>;

    static ParleyWrapper& shared();

    void summarize(const QString& text, Completion completion);
    void improveWriting(const QString& text, Completion completion);
    void fixSpellingAndGrammar(const QString& text, Completion completion);
    void explain(const QString& text, Completion completion);
    void translate(const QString& text, const QString& language, Completion completion);
    void freeform(const QString& text, Completion completion);

    // Replaces how clients are made (tests let them trust a local service's
    // certificate); null restores the default.
    void setClientFactory(ClientFactory factory);

    // The chat query of a run: the messages with the model and temperature above.
    static parley::ChatQuery query(std::vector<parley::Chat> messages);

private:
    ParleyWrapper() = default;
    void send(const QString& text, const QString& prompt, Completion completion);
    void sendChat(std::vector<parley::Chat> messages, Completion completion);
    static void handle(const parley::Result<parley::ChatResult>& result, const Completion& completion);

    std::mutex mutex_;
    ClientFactory factory_;
};

}  // namespace scrivloom
