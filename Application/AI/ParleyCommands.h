#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "Application/AI/ParleyWrapper.h"
#include "Application/Commands/Command.h"

namespace scrivloom {

// "To enable AI support, please enter your Parley key in Scrivloom's Settings."
QString missingKeyMessage();

// The shared run of the AI commands. Without a stored key the run completes at
// once, on the calling thread, with missingKeyMessage() and false, and nothing
// else happens (no history entry, no run count, no busy state, no request).
// Otherwise the busy indicator starts at once, willRun() marks the run, and the
// wrapper's answer comes back on the main queue, trimmed of whitespace and
// newlines at both ends, with the wrapper's success flag.
class ParleyCommand : public Command {
protected:
    using WrapperCall = std::function<void(ParleyWrapper&, const QString& text, ParleyWrapper::Completion)>;

    void runParleyPrompt(const WrapperCall& call, Completion completion);
    // On the wrapper's thread: hands the outcome to the main queue.
    static void deliverParleyResult(std::optional<QString> text, bool success, Completion completion);
    // On the main queue.
    static void finishParleyRun(std::optional<QString> text, bool success, const Completion& completion);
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
