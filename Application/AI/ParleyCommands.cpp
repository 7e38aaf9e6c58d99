/*
 * Runs the AI commands: each command's run() passes one wrapper operation to runParleyPrompt,
 * which looks up the key on a global queue and then carries on on the main queue. There it checks,
 * in order, that the run was not stopped, that a key was read, and that the command still exists.
 * Only then does it mark the run busy and call the wrapper. The wrapper's answer goes through
 * deliverParleyResult back to the main queue and is trimmed in finishParleyRun. One RunEnding is
 * shared by every step, so whichever of finish or stop comes first decides the outcome.
 */
#include "Application/AI/ParleyCommands.h"

#include "Application/AI/ParleyKey.h"
#include "Application/Commands/RunEnding.h"
#include "Platform/Foundation/Dispatch.h"

namespace scrivloom {

// The text shown when no key is stored.
QString missingKeyMessage() {
    // The desktop's word for the preferences window.
    return QStringLiteral("To enable AI support, please enter your Parley key in Scrivloom's ") +
           QStringLiteral("Settings") + QStringLiteral(".");
}

QString unreadableKeyMessage() {
    return QStringLiteral(
        "Your Parley key could not be read from the keyring. If the keyring is locked, unlock it and try "
        "again.");
}

// Only ItemNotFound means "no key"; Failure and any other non-success status get the
// unreadable-keyring text.
QString keyFailureMessage(platform::KeychainStatus status) {
    return status == platform::KeychainStatus::ItemNotFound ? missingKeyMessage() : unreadableKeyMessage();
}

void ParleyCommand::runParleyPrompt(const WrapperCall& call, Completion completion) {
    // The worker lambda and the main-queue lambda both hold this ending, so a stop made between
    // the two hops is seen by the hasEnded() check.
    const std::shared_ptr<RunEnding> ending = stoppableRun(std::move(completion));
    // A locked keyring puts up its unlock prompt and waits for the user: on the
    // main thread that would stop the window from painting all that time.
    platform::Dispatch::global().async([this, alive = std::weak_ptr<bool>(alive_), call, ending]() mutable {
        // The key read here only decides whether the run can go on; the string is dropped, and the
        // wrapper reads the key again on its own worker.
        std::string key;
        const auto status = readParleyKey(key);
        platform::Dispatch::main().async([this, alive = std::move(alive), call = std::move(call),
                                          ending = std::move(ending), status] {
            // Stopped while the key was looked up.
            if (ending->hasEnded()) {
                return;
            }
            // This check comes after the ended check, so a run stopped during the lookup never
            // reports a key failure.
            if (status != platform::KeychainStatus::Success) {
                ending->finish(keyFailureMessage(status), false);
                return;
            }
            // This is checked before anything touches `this` (willRun, text), because the command
            // may be gone while the weak pointer's target is not.
            if (alive.expired()) {
                ending->finish(std::nullopt, false);
                return;
            }
            // The answer comes over the network: show at once that it is awaited.
            willRun(BusyStart::AtOnce);
            // The pending request holds the run's ending only, never the command.
            const ParleyWrapper::Request request =
                call(ParleyWrapper::shared(), text, [ending](std::optional<QString> answer, bool success) {
                    // The wrapper calls this on a worker thread, so the result is sent back to the
                    // main queue before the ending is finished.
                    deliverParleyResult(std::move(answer), success,
                                        [ending](std::optional<QString> text, bool ok) {
                                            ending->finish(std::move(text), ok);
                                        });
                });
            // From here on, stopping the run cancels the wrapper's request, which stops its
            // transfer; a null request has nothing to cancel.
            ending->setStopWork([request] {
                if (request) {
                    request->cancel();
                }
            });
        });
    });
}

void ParleyCommand::deliverParleyResult(std::optional<QString> text, bool success, Completion completion) {
    platform::Dispatch::main().async([text = std::move(text), success, completion = std::move(completion)] {
        finishParleyRun(text, success, completion);
    });
}

void ParleyCommand::finishParleyRun(std::optional<QString> text, bool success, const Completion& completion) {
    if (!completion) {
        return;
    }
    // Whitespace is trimmed at both ends, so "\n Hello \n" becomes "Hello"; a missing text stays
    // missing, and the success flag passes through unchanged.
    completion(text ? std::optional<QString>(text->trimmed()) : std::nullopt, success);
}

QString ZParleySummarizeText::name() const {
    return QStringLiteral("Summarize text using AI");
}

void ZParleySummarizeText::run(Completion completion) {
    // The member-function pointer fits WrapperCall, because the wrapper is passed as its first
    // argument.
    runParleyPrompt(&ParleyWrapper::summarize, std::move(completion));
}

QString ZParleyImproveWriting::name() const {
    return QStringLiteral("Improve your writing using AI");
}

void ZParleyImproveWriting::run(Completion completion) {
    runParleyPrompt(&ParleyWrapper::improveWriting, std::move(completion));
}

QString ZParleyFixSpellingGrammer::name() const {
    return QStringLiteral("Fix spelling and grammer using AI");
}

void ZParleyFixSpellingGrammer::run(Completion completion) {
    runParleyPrompt(&ParleyWrapper::fixSpellingAndGrammar, std::move(completion));
}

QString ZParleyExplainText::name() const {
    return QStringLiteral("Explain text using AI");
}

void ZParleyExplainText::run(Completion completion) {
    runParleyPrompt(&ParleyWrapper::explain, std::move(completion));
}

QString ZParleyFreeform::name() const {
    return QStringLiteral("Send text directly to AI");
}

void ZParleyFreeform::run(Completion completion) {
    runParleyPrompt(&ParleyWrapper::freeform, std::move(completion));
}

QString ZParleyTranslateText::name() const {
    // For example, language "Arabic" gives "Translate text to Arabic using AI".
    return QStringLiteral("Translate text to ") + language + QStringLiteral(" using AI");
}

void ZParleyTranslateText::run(Completion completion) {
    runParleyPrompt(
        [language = language](ParleyWrapper& wrapper, const QString& text, ParleyWrapper::Completion done) {
            return wrapper.translate(text, language, std::move(done));
        },
        std::move(completion));
}

}  // namespace scrivloom
