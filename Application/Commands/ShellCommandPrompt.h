#pragma once

#include "Application/Commands/Command.h"

namespace scrivloom {

// The part of the shell-command runner that other prompting commands share.
class ZRunShellCommand {
public:
    // The Cancel action of a prompt: the prompt has already ended its sheet, so
    // this only reports the end of the run, with no text and `success`, to a
    // completion that is present.
    static void cancelPrompt(const Command::Completion& completion, bool success);
};

}  // namespace scrivloom
