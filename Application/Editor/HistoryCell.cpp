#include "Application/Editor/HistoryCell.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace scrivloom {

// Builds one history row: a bold name and a date stacked on the left, then the success label and a
// Restore button. The button hands the row's entry to didRestore.
HistoryCell::HistoryCell(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    auto* texts = new QVBoxLayout;
    nameTextField = new QLabel(this);
    QFont bold = nameTextField->font();
    bold.setBold(true);
    nameTextField->setFont(bold);
    dateTextField = new QLabel(this);
    succesTextField = new QLabel(this);
    // Titles such as "Newlines to <br>" are text, not markup.
    for (QLabel* label : {nameTextField, dateTextField, succesTextField}) {
        label->setTextFormat(Qt::PlainText);
    }
    texts->addWidget(nameTextField);
    texts->addWidget(dateTextField);
    layout->addLayout(texts, 1);
    layout->addWidget(succesTextField);
    restoreButton = new QPushButton(tr("Restore"), this);
    // With no focus, clicking Restore does not pull the keyboard focus from the editor.
    restoreButton->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(restoreButton);
    connect(restoreButton, &QPushButton::clicked, this, &HistoryCell::restoreSnapshot);
}

void HistoryCell::configure(const Command::RevertInfo& entry) {
    revert = entry;
    nameTextField->setText(entry.name);
    // The date follows the user's locale in its short format.
    dateTextField->setText(QLocale().toString(entry.date, QLocale::ShortFormat));
}

void HistoryCell::restoreSnapshot() {
    // Clicking does nothing until configure has set an entry and a handler has been assigned.
    if (revert && didRestore) {
        didRestore(*revert);
    }
}

}  // namespace scrivloom
