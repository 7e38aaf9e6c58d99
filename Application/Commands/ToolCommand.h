#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "Application/Commands/Command.h"

namespace scrivloom {

// Turns a system program's standard output (nothing when it gave none or
// could not run) into a command's result text.
using ToolOutputHandler = std::optional<QString> (*)(std::optional<QString> output);

// The output as it came.
std::optional<QString> unchangedToolOutput(std::optional<QString> output);

// A digest tool's output reduced to the bare digest: whitespace and newlines
// trimmed from both ends, then "-" characters, then whitespace and newlines
// again, so "0123abcd  -\n" gives "0123abcd".
std::optional<QString> cleanedDigestOutput(std::optional<QString> output);

// The work of a system program done in this process, so the text is not
// copied to another process and back. Called on a global queue with the
// command's text, which holds no unpaired surrogate; answers the output, or
// nothing when there is none.
using InProcessTool = std::function<std::optional<QString>(const QString& text)>;

// A command whose work is done by a system program that reads the command's
// text on its standard input.
class ToolCommand : public Command {
protected:
    // The whole run: willRun(), then `program` with `arguments` (nothing: no
    // arguments) and the text as input; when it has ended, the completion gets
    // the handled output on the main queue, with success whatever the exit
    // status. The one failure: a program that writes more than a note may
    // hold is ended there, and the run fails and says so
    // (Pipette::stoppedForItsOutput). Returns once the program has been
    // started.
    void runTool(const QString& program, const std::optional<QStringList>& arguments,
                 ToolOutputHandler handler, Completion completion);

    // The same run as runTool with `tool` doing the program's work: willRun(),
    // then `tool` on a global queue, and the completion gets the handled
    // result on the main queue, always with success. A text that could not be
    // handed to a program as UTF-8 (an unpaired surrogate) gives no output, as
    // the runner gives none for it.
    void runInProcess(InProcessTool tool, ToolOutputHandler handler, Completion completion);

    // The same run with a `tool` that itself answers nothing for a text with
    // an unpaired surrogate, so a tool that reads the text once anyway spares
    // the run a reading of its own to find one.
    void runCheckingInProcess(InProcessTool tool, ToolOutputHandler handler, Completion completion);
};

}  // namespace scrivloom
