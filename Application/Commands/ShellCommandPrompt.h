#pragma once

#include "Application/Commands/Command.h"

namespace scrivloom {

// Asks for a shell command line (offering the last one) and pipes the text
// through it with bash. A blank line or Cancel ends the run with no text and
// failure; so does a run with no editor window to ask on. The command's
// standard output is the result only when it exits with status 0: a failing
// command never replaces the note with its partial output, and fails with a
// message for the user instead (its exit status and standard error).
class ZRunShellCommand : public Command {
public:
    QString name() const override;
    void run(Completion completion) override;

    // The Cancel action of a prompt: the prompt has already ended its sheet, so
    // this only reports the end of the run, with no text and `success`, to a
    // completion that is present.
    static void cancelPrompt(const Command::Completion& completion, bool success);
};

}  // namespace scrivloom
