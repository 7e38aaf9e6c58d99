/*
 * Implements the test shell's state. Shells stack through each one's saved predecessor. Sheets are
 * accepted and ended only while an editor with a window is present. The answer helpers press a
 * button on the newest shown sheet by calling its callback.
 */
#include "tests/support/FakeShell.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace support {

void FakeEditor::setEditable(bool editable) {
    editable_ = editable;
    ++setEditableCalls_;
}

namespace {
FakeShell*& installedShell() {
    static FakeShell* shell = nullptr;
    return shell;
}
}  // namespace

// Saves the previously installed shell so the destructor can restore it; nested shells unwind in
// reverse order of construction.
FakeShell::FakeShell() : previous_(installedShell()) {
    installedShell() = this;
}

FakeShell::~FakeShell() {
    // Restores only when this shell is still the installed one, so destroying an older shell first
    // leaves the newer one installed.
    if (installedShell() == this) {
        installedShell() = previous_;
    }
}

FakeShell* FakeShell::installed() {
    return installedShell();
}

scrivloom::FrontEditor* FakeShell::currentTextEditorViewController() {
    return hasEditor_ ? &editor_ : nullptr;
}

bool FakeShell::beginSheet(const std::shared_ptr<scrivloom::InputWindowController>& sheet) {
    if (!sheet || !editorHasWindow()) {
        return false;
    }
    sheets_.push_back(sheet);
    return true;
}

void FakeShell::endSheet(const std::shared_ptr<scrivloom::InputWindowController>& sheet) {
    if (sheet && editorHasWindow()) {
        endedSheets_.push_back(sheet);
    }
}

std::shared_ptr<scrivloom::InputWindowController> FakeShell::lastSheet() const {
    return sheets_.empty() ? nullptr : sheets_.back();
}

// Counts occurrences, so a sheet shown twice and ended once still counts as showing.
bool FakeShell::isShowing(const std::shared_ptr<scrivloom::InputWindowController>& sheet) const {
    const auto shown = std::count(sheets_.begin(), sheets_.end(), sheet);
    const auto ended = std::count(endedSheets_.begin(), endedSheets_.end(), sheet);
    return shown > ended;
}

void FakeShell::answerOK(const std::optional<QString>& input) {
    const auto sheet = lastSheet();
    if (!sheet) {
        ADD_FAILURE() << "answerOK: no prompt sheet was shown";
        return;
    }
    // A copy, because the callback may end the sheet and drop the last owner.
    const auto didOK = sheet->didOK;
    if (didOK) {
        didOK(input);
    }
}

void FakeShell::answerCancel() {
    const auto sheet = lastSheet();
    if (!sheet) {
        ADD_FAILURE() << "answerCancel: no prompt sheet was shown";
        return;
    }
    const auto didCancel = sheet->didCancel;
    if (didCancel) {
        didCancel();
    }
}

}  // namespace support
