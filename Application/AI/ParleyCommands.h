#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "Application/AI/ParleyWrapper.h"
#include "Application/Commands/Command.h"
#include "Platform/Foundation/Keychain.h"

namespace scrivloom {

// "To enable AI support, please enter your Parley key in Scrivloom's Settings."
QString missingKeyMessage();
// "Your Parley key could not be read from the keyring. If the keyring is
// locked, unlock it and try again."
QString unreadableKeyMessage();
// What a run reports when reading the key gave `status` instead of a key:
// missingKeyMessage() for ItemNotFound, unreadableKeyMessage() otherwise.
QString keyFailureMessage(platform::KeychainStatus status);

// The shared run of the AI commands. The key is looked up on a worker, since
// the keychain may wait for the user to unlock it, and the run goes on on the
// main queue. Without a key to send (none stored, or the keychain could not be
// read) the run completes with keyFailureMessage() and false, and nothing else
// happens (no history entry, no run count, no busy state, no request).
// Otherwise the busy indicator starts at once, willRun() marks the run, and the
// wrapper's answer comes back on the main queue, trimmed of whitespace and
// newlines at both ends, with the wrapper's success flag. A command destroyed
// while its key is looked up completes with no text and false. cancel()
// stops the run (the key lookup, or the request and its transfer), which
// completes at once with no text and false.
class ParleyCommand : public Command {
protected:
    using WrapperCall =
        std::function<ParleyWrapper::Request(ParleyWrapper&, const QString& text, ParleyWrapper::Completion)>;

    void runParleyPrompt(const WrapperCall& call, Completion completion);
    // On the wrapper's thread: hands the outcome to the main queue.
    static void deliverParleyResult(std::optional<QString> text, bool success, Completion completion);
    // On the main queue.
    static void finishParleyRun(std::optional<QString> text, bool success, const Completion& completion);

private:
    // Tells the key lookup, which runs on a worker, whether the command is still there.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// "Summarize text using AI"
class ZParleySummarizeText : public ParleyCommand {
public:
    QString name() const override;
    void run(Completion completion) override;
};

// "Improve your writing using AI"
class ZParleyImproveWriting : public ParleyCommand {
public:
    QString name() const override;
    void run(Completion completion) override;
};

// "Fix spelling and grammer using AI" (the title is stored data: its spelling stays).
class ZParleyFixSpellingGrammer : public ParleyCommand {
public:
    QString name() const override;
    void run(Completion completion) override;
};

// "Explain text using AI"
class ZParleyExplainText : public ParleyCommand {
public:
    QString name() const override;
    void run(Completion completion) override;
};

// "Send text directly to AI": the text alone, without instruction or prompt.
class ZParleyFreeform : public ParleyCommand {
public:
    QString name() const override;
    void run(Completion completion) override;
};

// "Translate text to " + language + " using AI"; each language has a run counter of its own.
class ZParleyTranslateText : public ParleyCommand {
public:
    explicit ZParleyTranslateText(QString language = {}) : language(std::move(language)) {}

    // An English language name ("Arabic", "Mandarin Chinese"), used as it is.
    QString language;

    QString name() const override;
    void run(Completion completion) override;
};

}  // namespace scrivloom
