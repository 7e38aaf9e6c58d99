#include "Application/AI/ParleyCommands.h"

#include "Application/AI/ParleyKey.h"
#include "Platform/Foundation/Dispatch.h"

namespace scrivloom {

QString missingKeyMessage() {
    // The desktop's word for the preferences window.
    return QStringLiteral("To enable AI support, please enter your Parley key in Scrivloom's ") +
           QStringLiteral("Settings") + QStringLiteral(".");
}

void ParleyCommand::runParleyPrompt(const WrapperCall& call, Completion completion) {
    if (!parleyKey()) {
        if (completion) {
            completion(missingKeyMessage(), false);
        }
        return;
    }
    startSpinnerImmediately = true;
    willRun();
    // The pending request holds the completion only, never the command.
    call(ParleyWrapper::shared(), text,
         [completion = std::move(completion)](std::optional<QString> answer, bool success) {
             deliverParleyResult(std::move(answer), success, completion);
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
    completion(text ? std::optional<QString>(text->trimmed()) : std::nullopt, success);
}

QString ZParleySummarizeText::name() const {
    return QStringLiteral("Summarize text using AI");
}

void ZParleySummarizeText::run(Completion completion) {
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
    return QStringLiteral("Translate text to ") + language + QStringLiteral(" using AI");
}

void ZParleyTranslateText::run(Completion completion) {
    runParleyPrompt(
        [language = language](ParleyWrapper& wrapper, const QString& text, ParleyWrapper::Completion done) {
            wrapper.translate(text, language, std::move(done));
        },
        std::move(completion));
}

}  // namespace scrivloom
