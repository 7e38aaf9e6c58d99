#pragma once

#include <QDialog>
#include <memory>

#include "Application/Commands/ShellServices.h"

class QLineEdit;

namespace scrivloom {

// The single-line prompt shown as a sheet: window-modal on the editor's
// window, with the prompt's title, a text field holding the default input
// (masked for secrets) and OK and Cancel. The buttons only call the prompt's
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
};

}  // namespace scrivloom
