/*
 * Two commands that ask for a search text through promptForStoredAnswer and then keep or remove
 * the lines containing it. They differ only in the LineFilter they pass.
 */
#include "Application/Commands/LineFilterCommands.h"

#include "Application/Commands/Settings.h"
#include "Application/Commands/StoredAnswerPrompt.h"

namespace scrivloom {
namespace {

// Both filters ask the same question and share the stored answer.
void promptAndFilter(Command& asking, const Command::Completion& completion, LineFilter filter) {
    // The command's text is copied into the lambda when the prompt is set up, so the filter works
    // on that copy once an answer comes back.
    promptForStoredAnswer(asking, completion, QStringLiteral("Enter search text:"), settings::keepText(),
                          [input = asking.text, filter](const QString& answer) {
                              return filteringLinesContaining(input, answer, filter);
                          });
}

}  // namespace

QString ZKeepLinesContaining::name() const {
    return QStringLiteral("Keep Lines Containing...");
}

void ZKeepLinesContaining::run(Completion completion) {
    promptAndFilter(*this, completion, LineFilter::Keep);
}

QString ZRemoveLinesContaining::name() const {
    return QStringLiteral("Remove Lines Containing...");
}

void ZRemoveLinesContaining::run(Completion completion) {
    promptAndFilter(*this, completion, LineFilter::Remove);
}

}  // namespace scrivloom
