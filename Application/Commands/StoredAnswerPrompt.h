#pragma once

#include <QString>
#include <functional>
#include <string>

#include "Application/Commands/Command.h"
#include "Application/Commands/Settings.h"

namespace scrivloom {

// The run of a command that asks for a text and transforms its input with it.
// The prompt titled `title`, in a window titled with the asking command's
// `commandName`, offers the answer stored in `setting` (empty when none). A non-empty answer is stored in
// `setting` and the run completes with transform(answer). An empty answer, Cancel, and a shell without an
// editor window to carry the sheet complete with `input` unchanged and store nothing. Every ending reports
// success.
void promptForStoredAnswer(const QString& input, const Command::Completion& completion,
                           const QString& commandName, const QString& title, const StringSetting& setting,
                           std::function<QString(const QString& answer)> transform);

}  // namespace scrivloom
