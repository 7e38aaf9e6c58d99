#pragma once

#include <QString>
#include <QUrl>
#include <memory>
#include <optional>
#include <vector>

#include "Application/Commands/ShellServices.h"

namespace support {

// The front editor as a test sees it: its editable state and whether it sits
// in a window (both settable).
class FakeEditor : public scrivloom::FrontEditor {
public:
    void setEditable(bool editable) override;
    bool hasWindow() const override { return hasWindow_; }

    bool isEditable() const { return editable_; }
    // How often setEditable was called, with either value.
    int setEditableCalls() const { return setEditableCalls_; }
    void setHasWindow(bool hasWindow) { hasWindow_ = hasWindow; }
    // The window that sheets of the commands' own making go on (none until set).
    QWidget* sheetWindow() const override { return hasWindow_ ? sheetWindow_ : nullptr; }
    void setSheetWindow(QWidget* window) { sheetWindow_ = window; }
    void recognizeText(const QUrl& imageFile) override { recognized.push_back(imageFile); }

    // Every image file handed to recognition, in order.
    std::vector<QUrl> recognized;

private:
    bool editable_ = true;
    bool hasWindow_ = true;
    int setEditableCalls_ = 0;
    QWidget* sheetWindow_ = nullptr;
};

// A stand-in for the application shell. It installs itself as
// FakeShell::installed() when made and uninstalls itself when destroyed (so
// keep exactly one alive at a time); the runs this support starts are handed
// the installed one, as the application's runner hands its delegate. It
// behaves as the real shell does:
// sheets are shown only on an editor that has a window, and ending a sheet
// needs one too. Every shown and ended sheet is recorded so tests can check
// what a command asked and answer it as the sheet's buttons would.
class FakeShell : public scrivloom::ShellServices {
public:
    FakeShell();
    ~FakeShell() override;
    FakeShell(const FakeShell&) = delete;
    FakeShell& operator=(const FakeShell&) = delete;

    // The shell made last and still alive, or null.
    static FakeShell* installed();

    FakeEditor& editor() { return editor_; }
    // With false, currentTextEditorViewController() finds no editor.
    void setHasEditor(bool hasEditor) { hasEditor_ = hasEditor; }

    scrivloom::FrontEditor* currentTextEditorViewController() override;
    bool beginSheet(const std::shared_ptr<scrivloom::InputWindowController>& sheet) override;
    void endSheet(const std::shared_ptr<scrivloom::InputWindowController>& sheet) override;

    // Every sheet shown, oldest first.
    const std::vector<std::shared_ptr<scrivloom::InputWindowController>>& sheets() const { return sheets_; }
    // The most recently shown sheet, or null when none was shown.
    std::shared_ptr<scrivloom::InputWindowController> lastSheet() const;
    // Every endSheet call that reached a window, in order.
    const std::vector<std::shared_ptr<scrivloom::InputWindowController>>& endedSheets() const {
        return endedSheets_;
    }
    // True while `sheet` was shown and has not been ended.
    bool isShowing(const std::shared_ptr<scrivloom::InputWindowController>& sheet) const;

    // Presses OK on the last sheet with `input` in its text field (a sheet
    // that gives no text: std::nullopt). Fails the test when no sheet was shown.
    void answerOK(const std::optional<QString>& input);
    void answerOK(const QString& input) { answerOK(std::optional<QString>(input)); }
    void answerOK(const char* input) { answerOK(std::optional<QString>(QString::fromUtf8(input))); }
    // Presses Cancel on the last sheet. Fails the test when no sheet was shown.
    void answerCancel();

private:
    bool editorHasWindow() const { return hasEditor_ && editor_.hasWindow(); }

    FakeEditor editor_;
    bool hasEditor_ = true;
    FakeShell* previous_ = nullptr;
    std::vector<std::shared_ptr<scrivloom::InputWindowController>> sheets_;
    std::vector<std::shared_ptr<scrivloom::InputWindowController>> endedSheets_;
};

}  // namespace support
