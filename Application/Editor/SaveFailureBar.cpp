/*
 * Keeps the bar's two kinds of content apart: one label built from a save line and a sync line,
 * and a column of rows, one per entry in notices_. The show methods set one of the two strings and
 * rebuild the label; tell and ask add a row or fold into one; dismiss, answer and withdraw take a
 * row away. Every change ends in showOrHide, which makes the accessible name from all that is on
 * show and hides the whole bar once nothing is left. A row's entry leaves notices_ before its
 * callbacks run, and its widget is deleted later.
 */
#include "Application/Editor/SaveFailureBar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "Application/Editor/SelectableLabel.h"

namespace scrivloom {

const QString SaveFailureBar::kDismissButtonName = QStringLiteral("dismissNotice");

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
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 6, 10, 6);
    column->addWidget(label_);
    // The notice column has no parent of its own: adding it to the outer column gives it one, so
    // the notice rows sit below the save and sync label.
    noticeColumn_ = new QVBoxLayout;
    noticeColumn_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(noticeColumn_);
    // Both start hidden: showOrHide reads the label's own hidden flag to tell whether it has
    // anything to say.
    label_->hide();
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
    // An empty optional clears the line. For example, showFailure(std::nullopt) after a save
    // succeeds empties saveLine_, and with no sync line the label hides too.
    saveLine_ = failure ? messageFor(*failure) : QString();
    showLines();
}

void SaveFailureBar::showSyncFailure(const std::optional<QString>& failure) {
    syncLine_ = failure ? syncMessageFor(*failure) : QString();
    showLines();
}

void SaveFailureBar::showRefusal(const QString& refusal) {
    showBeforeSaves(
        QStringLiteral(
            "The note is not opened: %1. The file is left as it is, and nothing typed here is saved over it.")
            .arg(refusal));
}

void SaveFailureBar::showBeforeSaves(const QString& line) {
    // A refusal shares saveLine_ with save outcomes, so the next showFailure call replaces it.
    saveLine_ = line;
    showLines();
}

void SaveFailureBar::showLines() {
    QStringList lines;
    // The save line always comes above the sync line; an empty one is left out rather than leaving
    // a blank line.
    for (const QString* line : {&saveLine_, &syncLine_}) {
        if (!line->isEmpty()) {
            lines.append(*line);
        }
    }
    label_->setText(lines.join(u'\n'));
    label_->setVisible(!lines.isEmpty());
    showOrHide();
}

void SaveFailureBar::showOrHide() {
    QStringList said;
    // isHidden, not isVisible: while the bar itself is hidden, the label's isVisible is false even
    // when it has text, and the bar could then never show again.
    if (!label_->isHidden()) {
        said.append(label_->text());
    }
    said.append(notices());
    setAccessibleName(said.join(u'\n'));
    setVisible(!said.isEmpty());
}

QString SaveFailureBar::message() const {
    // While the bar is hidden this is "", even if the save or sync line is set.
    return isHidden() || label_->isHidden() ? QString() : label_->text();
}

void SaveFailureBar::tell(const QString& cause, const QString& words, std::function<void()> dismissed) {
    auto folded = std::find_if(notices_.begin(), notices_.end(),
                               [&cause](const Notice& shown) { return shown.cause == cause; });
    // No line with this cause is on show: a new row with a dismiss button is built for it.
    if (folded == notices_.end()) {
        Notice& notice = addLine(cause);
        auto* line = new QHBoxLayout(notice.row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(notice.label, 1);
        // Pressed with the mouse only: a key that could dismiss the line
        // would, typed into the note as the line came, take it away unread.
        auto* button = new QToolButton(notice.row);
        button->setObjectName(kDismissButtonName);
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRaise(true);
        button->setIcon(QApplication::style()->standardIcon(QStyle::SP_TitleBarCloseButton));
        button->setToolTip(QStringLiteral("Dismiss"));
        button->setAccessibleName(QStringLiteral("Dismiss"));
        line->addWidget(button, 0, Qt::AlignTop);
        connect(button, &QToolButton::clicked, this, [this, row = notice.row] { dismiss(row); });
        // Shown with the bar now, not at the layout's next turn, once all
        // it holds is in it.
        notice.row->show();
        // addLine appended the new entry, so it is the last element of notices_.
        folded = notices_.end() - 1;
    }
    auto same = std::find_if(folded->said.begin(), folded->said.end(),
                             [&words](const std::pair<QString, int>& told) { return told.first == words; });
    if (same == folded->said.end()) {
        folded->said.emplace_back(words, 1);
    } else {
        // The same words again only raise their count: a second "X" turns the line into "X (2
        // times)".
        ++same->second;
    }
    // Each folded notice's callback is kept, so dismissing the line runs all of them.
    if (dismissed) {
        folded->dismissed.push_back(std::move(dismissed));
    }
    QStringList lines;
    for (const auto& [told, times] : folded->said) {
        lines.append(times == 1 ? told : QStringLiteral("%1 (%2 times)").arg(told).arg(times));
    }
    folded->label->setText(lines.join(u'\n'));
    showOrHide();
    emit noticesChanged();
}

SaveFailureBar::Notice& SaveFailureBar::addLine(const QString& cause) {
    Notice notice;
    notice.cause = cause;
    // The row belongs to the bar and goes with it; the label belongs to the row.
    notice.row = new QWidget(this);
    notice.label = new SelectableLabel(notice.row);
    notice.label->setWordWrap(true);
    notice.label->setTextFormat(Qt::PlainText);
    notice.label->setForegroundRole(QPalette::ToolTipText);
    noticeColumn_->addWidget(notice.row);
    // The reference returned points into the vector, so it is no longer valid after the next
    // push_back; callers fill the row before adding another.
    notices_.push_back(std::move(notice));
    return notices_.back();
}

void SaveFailureBar::ask(const QString& cause, const platform::Alert& question,
                         std::function<void(int answer)> answered) {
    // Only a question with this cause is removed, so its answered callback is dropped without
    // running; a notice from tell with the same cause stays.
    withdraw(cause);
    Notice& notice = addLine(cause);
    notice.answered = std::move(answered);
    notice.label->setText(lineOf(question));
    auto* column = new QVBoxLayout(notice.row);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(notice.label);
    auto* answers = new QHBoxLayout;
    answers->addStretch(1);
    // The button's index in question.buttons is the number handed to answered.
    for (int index = 0; index < question.buttons.size(); ++index) {
        // Pressed with the mouse only, as a notice's dismiss button: the
        // question comes while the person may be typing, and a key that
        // answered it would answer it unread.
        auto* button = new QPushButton(question.buttons[index], notice.row);
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, row = notice.row, index] { answer(row, index); });
        answers->addWidget(button);
    }
    column->addLayout(answers);
    notice.row->show();
    showOrHide();
    emit noticesChanged();
}

void SaveFailureBar::withdraw(const QString& cause) {
    const auto found = std::find_if(notices_.begin(), notices_.end(), [&cause](const Notice& shown) {
        // Only entries with answered set are questions; notices from tell never match here.
        return shown.cause == cause && shown.answered;
    });
    if (found == notices_.end()) {
        return;
    }
    QWidget* row = found->row;
    notices_.erase(found);
    row->hide();
    row->deleteLater();
    showOrHide();
    emit noticesChanged();
}

void SaveFailureBar::answer(QWidget* row, int index) {
    const auto found = std::find_if(notices_.begin(), notices_.end(),
                                    [row](const Notice& shown) { return shown.row == row; });
    if (found == notices_.end()) {
        return;
    }
    // The callback is moved out before the entry is erased, since erasing destroys the Notice. It
    // runs last, on a bar already updated, so it may ask or tell again.
    const std::function<void(int)> answered = std::move(found->answered);
    notices_.erase(found);
    // The button that was pressed is in the row: it goes once its click is over.
    row->hide();
    row->deleteLater();
    showOrHide();
    emit noticesChanged();
    answered(index);
}

QString SaveFailureBar::lineOf(const platform::Alert& alert) {
    // A message "A" with the details "B" becomes "A B"; with no details, just "A".
    return alert.informativeText.isEmpty() ? alert.messageText
                                           : alert.messageText + u' ' + alert.informativeText;
}

QStringList SaveFailureBar::notices() const {
    QStringList lines;
    for (const Notice& notice : notices_) {
        // Each row's label text, which for a folded notice holds all its lines with their counts.
        lines.append(notice.label->text());
    }
    return lines;
}

void SaveFailureBar::dismiss(QWidget* row) {
    const auto found = std::find_if(notices_.begin(), notices_.end(),
                                    [row](const Notice& shown) { return shown.row == row; });
    if (found == notices_.end()) {
        return;
    }
    // Moved out before the erase for the same reason as in answer; these callbacks run once the
    // row is gone from the bar.
    const std::vector<std::function<void()>> dismissed = std::move(found->dismissed);
    notices_.erase(found);
    // The button that was pressed is in the row: it goes once its click is over.
    row->hide();
    row->deleteLater();
    showOrHide();
    for (const auto& told : dismissed) {
        told();
    }
    emit noticesChanged();
}

}  // namespace scrivloom
