#pragma once

#include <QDialog>
#include <memory>

#include "Application/Commands/InputWindowController.h"

class QLineEdit;
class QPlainTextEdit;

namespace scrivloom {

// A prompt shown as a sheet: window-modal on the editor's window, with the
// prompt's title, an input holding the default text and OK and Cancel. The
// input is a single-line field (masked for secrets), or a multi-line text
// view for a LargeInputWindowController. The window's application-wide keys
// (Quit) still act while it is open. The buttons only call the prompt's
// callbacks; the prompt ends the sheet itself (close()).
class InputSheet : public QDialog {
    Q_OBJECT

public:
    InputSheet(std::shared_ptr<InputWindowController> prompt, QWidget* window);

    // What the field holds now.
    QString input() const;
    void setInput(const QString& text);
    // Presses OK or Cancel as the buttons do.
    void pressOK();
    void pressCancel();

protected:
    // Escape and the window's close button count as Cancel; the sheet stays
    // until the prompt ends it.
    void reject() override;

private:
    std::weak_ptr<InputWindowController> prompt_;
    QLineEdit* field_ = nullptr;
    QPlainTextEdit* textView_ = nullptr;
};

}  // namespace scrivloom
