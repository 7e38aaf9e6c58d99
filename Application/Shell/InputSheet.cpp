/*
 * Builds the prompt sheet and relays its buttons to the prompt's callbacks. The constructor picks
 * the input kind from the prompt's dynamic type, so exactly one of field_ and textView_ exists
 * afterwards; input() and setInput() read or write whichever one that is. The prompt is held only
 * weakly, so once it is destroyed the buttons, Escape and the close button do nothing and the
 * sheet stays open.
 */
#include "Application/Shell/InputSheet.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Application/Commands/CommandTitles.h"
#include "Platform/AppKit/ApplicationControl.h"

namespace scrivloom {

InputSheet::InputSheet(std::shared_ptr<InputWindowController> prompt, QWidget* window)
    : QDialog(window), prompt_(prompt) {
    setWindowModality(Qt::WindowModal);
    platform::ApplicationControl::shareApplicationShortcuts(*this, window);
    setWindowTitle(shortTitle(prompt->windowTitle));
    auto* layout = new QVBoxLayout(this);
    if (prompt->title) {
        layout->addWidget(new QLabel(*prompt->title, this));
    }
    // A LargeInputWindowController gets the multi-line view; any other prompt gets the single-line
    // field.
    if (dynamic_cast<LargeInputWindowController*>(prompt.get()) != nullptr) {
        textView_ = new QPlainTextEdit(prompt->defaultInput, this);
        textView_->setMinimumSize(420, 200);
        layout->addWidget(textView_);
        textView_->setFocus();
    } else {
        field_ = new QLineEdit(prompt->defaultInput, this);
        field_->setEchoMode(prompt->isSecure ? QLineEdit::Password : QLineEdit::Normal);
        field_->setMinimumWidth(320);
        // The answer offered (the last one given) is chosen whole, so that
        // typing replaces it instead of adding to it.
        field_->selectAll();
        layout->addWidget(field_);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons->button(QDialogButtonBox::Ok), &QPushButton::clicked, this, &InputSheet::pressOK);
    connect(buttons->button(QDialogButtonBox::Cancel), &QPushButton::clicked, this, &InputSheet::pressCancel);
    // With OK as the default button, Return in the single-line field presses OK.
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
}

QString InputSheet::input() const {
    return textView_ != nullptr ? textView_->toPlainText() : field_->text();
}

void InputSheet::setInput(const QString& text) {
    if (textView_ != nullptr) {
        textView_->setPlainText(text);
    } else {
        field_->setText(text);
    }
}

void InputSheet::pressOK() {
    // Nothing happens when the prompt is gone or has no didOK. OK hands over the text the input
    // holds at the moment of the press.
    if (auto prompt = prompt_.lock(); prompt && prompt->didOK) {
        prompt->didOK(input());
    }
}

void InputSheet::pressCancel() {
    if (auto prompt = prompt_.lock(); prompt && prompt->didCancel) {
        prompt->didCancel();
    }
}

// QDialog::reject is not called, so Escape never hides the sheet by itself.
void InputSheet::reject() {
    pressCancel();
}

}  // namespace scrivloom
