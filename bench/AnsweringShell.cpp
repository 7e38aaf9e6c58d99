/*
 * Implements the benchmark shell: the editor is a member, and each sheet is answered later on the
 * main queue with the stored answer.
 */
#include "bench/AnsweringShell.h"

#include <utility>

#include "Platform/Foundation/Dispatch.h"

namespace answeringshell {

AnsweringShell::AnsweringShell(QString answer) : answer_(std::move(answer)) {}

AnsweringShell::~AnsweringShell() = default;

scrivloom::FrontEditor* AnsweringShell::currentTextEditorViewController() {
    return &editor_;
}

bool AnsweringShell::beginSheet(const std::shared_ptr<scrivloom::InputWindowController>& sheet) {
    // A null sheet is refused and nothing is scheduled.
    if (!sheet) {
        return false;
    }
    // The lambda holds its own reference to the sheet and its own copy of the answer, so both
    // outlive this call until the queued answer runs.
    platform::Dispatch::main().async([sheet, answer = answer_] {
        if (sheet->didOK) {
            // A copy: answering ends the sheet, which may drop the callback.
            const auto didOK = sheet->didOK;
            didOK(answer);
        }
    });
    return true;
}

void AnsweringShell::endSheet(const std::shared_ptr<scrivloom::InputWindowController>&) {}

}  // namespace answeringshell
