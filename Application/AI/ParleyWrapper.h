#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Parley/Cancellable.h"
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
//   keyFailureMessage() with false and nothing sent;
// - "The request timed out." with false when the answer is not complete
//   kRequestDeadline seconds (dispatch clock) after the request was sent;
// - "cancelled" with false when the caller cancelled the request.
// Each operation answers the request, which the caller may cancel; a
// cancelled or late request stops its transfer. The key is read on a
// worker, and the completion runs on a worker thread, never on the caller's.
class ParleyWrapper {
public:
    using Completion = std::function<void(std::optional<QString> text, bool success)>;
    using Request = std::shared_ptr<parley::Cancellable>;
    // Makes the client of a run from its configuration (the key, the host of
    // parleyRequestHost(), no organization and the default timeout) and the
    // session it must send through, which stops the transfer of a request
    // that is cancelled or late. The default makes a parley::Parley.
    using ClientFactory = std::function<std::shared_ptr<parley::ParleyProtocol>(
        parley::Parley::Configuration configuration, std::shared_ptr<parley::URLSessionProtocol> session)>;

    // The longest a request may take from sending to its whole answer. The
    // client's timeout bounds only each silence, so a service that sends a
    // byte now and then kept a run, with the editor read-only, going for
    // ever. The client already waits up to its 60 s for the answer to begin
    // (the service writes nothing while it composes), and a chat answer,
    // some kilobytes, then comes in seconds even on a slow link: twice the
    // timeout leaves room for both.
    static constexpr double kRequestDeadline = 2 * parley::Parley::kDefaultTimeoutInterval;

    static ParleyWrapper& shared();

    Request summarize(const QString& text, Completion completion);
    Request improveWriting(const QString& text, Completion completion);
    Request fixSpellingAndGrammar(const QString& text, Completion completion);
    Request explain(const QString& text, Completion completion);
    Request translate(const QString& text, const QString& language, Completion completion);
    Request freeform(const QString& text, Completion completion);

    // Replaces how clients are made (tests let them trust a local service's
    // certificate); null restores the default.
    void setClientFactory(ClientFactory factory);

    // The chat query of a run: the messages with the model and temperature above.
    static parley::ChatQuery query(std::vector<parley::Chat> messages);

private:
    ParleyWrapper() = default;
    Request send(const QString& text, const QString& prompt, Completion completion);
    Request sendChat(std::vector<parley::Chat> messages, Completion completion);
    static void handle(const parley::Result<parley::ChatResult>& result, const Completion& completion);

    std::mutex mutex_;
    ClientFactory factory_;
};

}  // namespace scrivloom
