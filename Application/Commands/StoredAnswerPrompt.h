#pragma once

#include <QString>
#include <functional>
#include <string>

#include "Application/Commands/Command.h"
#include "Application/Commands/Settings.h"

namespace scrivloom {

// The run of `asking`, a command that asks for a text and transforms its
// input (its `text`) with it. The prompt titled `title`, in a window titled
// with the command's name, offers the answer stored in `setting` (empty when
// none). A non-empty answer is stored in `setting` and the run completes
// with transform(answer), successfully; an empty answer completes with the
// input unchanged. Cancel, and a shell without an editor window to carry the
// sheet, call the run off before it began (Command::askFirst) and store
// nothing.
void promptForStoredAnswer(Command& asking, const Command::Completion& completion, const QString& title,
                           const StringSetting& setting,
                           std::function<QString(const QString& answer)> transform);

}  // namespace scrivloom
