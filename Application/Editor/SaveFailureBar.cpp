#include "Application/Editor/SaveFailureBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>

#include "Application/Editor/SelectableLabel.h"

namespace scrivloom {

SaveFailureBar::SaveFailureBar(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("SaveFailureBar"));
    setFrameShape(QFrame::StyledPanel);
    // The colours of a tool tip: the desktop's own for a note that stands
    // out from the text, in light and dark alike.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);
    // Selectable, for the reason to be copied, without taking the keyboard
    // from the note below.
    label_ = new SelectableLabel(this);
    label_->setWordWrap(true);
    label_->setTextFormat(Qt::PlainText);
    label_->setForegroundRole(QPalette::ToolTipText);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    row->addWidget(label_);
    hide();
}

QString SaveFailureBar::messageFor(const QString& failure) {
    return QStringLiteral("The note is not saved: %1. Your text stays here, and saving is tried again.")
        .arg(failure);
}

QString SaveFailureBar::syncMessageFor(const QString& failure) {
    return QStringLiteral("The note is not synced: %1. Syncing is tried again.").arg(failure);
}

void SaveFailureBar::showFailure(const std::optional<QString>& failure) {
    saveLine_ = failure ? messageFor(*failure) : QString();
    showLines();
}

void SaveFailureBar::showSyncFailure(const std::optional<QString>& failure) {
    syncLine_ = failure ? syncMessageFor(*failure) : QString();
    showLines();
}

void SaveFailureBar::showRefusal(const QString& refusal) {
    saveLine_ =
        QStringLiteral(
            "The note is not opened: %1. The file is left as it is, and nothing typed here is saved over it.")
            .arg(refusal);
    showLines();
}

void SaveFailureBar::showLines() {
    QStringList lines;
    for (const QString* line : {&saveLine_, &syncLine_}) {
        if (!line->isEmpty()) {
            lines.append(*line);
        }
    }
    if (lines.isEmpty()) {
        label_->clear();
        hide();
        return;
    }
    label_->setText(lines.join(u'\n'));
    setAccessibleName(label_->text());
    show();
}

QString SaveFailureBar::message() const {
    return isHidden() ? QString() : label_->text();
}

}  // namespace scrivloom
