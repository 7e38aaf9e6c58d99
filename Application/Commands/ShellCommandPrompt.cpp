#include "Application/Commands/ShellCommandPrompt.h"

#include "Application/Commands/Completing.h"

namespace scrivloom {

void ZRunShellCommand::cancelPrompt(const Command::Completion& completion, bool success) {
    complete(completion, std::nullopt, success);
}

}  // namespace scrivloom
