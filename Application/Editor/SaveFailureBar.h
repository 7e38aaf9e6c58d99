#pragma once

#include <QFrame>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "Platform/AppKit/Alert.h"

class QLabel;
class QVBoxLayout;

namespace scrivloom {

// The bar above the note: the window's one place for what is said without
// the person asking for it. It says that the note is not saved, not opened
// or not synced, and why: each such line stays, without asking anything,
// while its saves or uploads fail (each retry would otherwise be an alert to
// dismiss), and goes once one succeeds. Below those come the notices that
// came unasked (a text kept beside the note, a file handed over and
// refused), each on a line of its own that stays until the person dismisses
// it with the mouse. A question that came unasked (the quit's, after the
// note could not be saved) is a line of its own too, with a button for each
// of its answers. Nothing in the bar takes the keyboard: keys typed while a
// line appears go on into the note, and no key answers a line or a
// question. The bar goes with its last line. Main thread only.
class SaveFailureBar : public QFrame {
    Q_OBJECT
public:
    explicit SaveFailureBar(QWidget* parent = nullptr);

    // Says that the note is not saved because of `failure`; nothing takes
    // that line away.
    void showFailure(const std::optional<QString>& failure);
    // Says that the note file was left unopened because of `refusal`, before
    // any save was tried; a save's outcome takes that line's place.
    void showRefusal(const QString& refusal);
    // Says `line` as showRefusal says its refusal, in the same place: why
    // the note's place cannot hold it, in the place's own words, found
    // before any save was tried.
    void showBeforeSaves(const QString& line);
    // Says that the note is not synced because of `failure`, the reason its
    // record could not be written to the sync folder; nothing takes that
    // line away.
    void showSyncFailure(const std::optional<QString>& failure);
    // What the bar says of saves and syncing, a line each ("" while hidden);
    // the notices are not in it.
    QString message() const;

    // Shows `words`, a notice that came unasked, on a line of its own with
    // a button that dismisses it, until the person presses that button. A
    // notice whose `cause` is that of a line on show folds into that line
    // instead: the same words again are counted ("(2 times)"), other words
    // (another copy kept, another file named) are added to it, each on a
    // line of its own, so that dismissing it never passes over something
    // the person was not shown. `dismissed`, when given, runs once the
    // person dismissed the line, for every notice folded into it.
    void tell(const QString& cause, const QString& words, std::function<void()> dismissed = {});
    // The notices on show, a line each, oldest first (questions too).
    QStringList notices() const;

    // Asks `question` (its words as lineOf gives them) on a line of its own
    // with a button for each of its answers, pressed with the mouse only.
    // Once one is pressed the line goes and `answered` runs with the answer's
    // index. Asked again with the `cause` of a question on show, the new
    // words and answers take the old one's place, whose `answered` never
    // runs.
    void ask(const QString& cause, const platform::Alert& question, std::function<void(int answer)> answered);
    // Takes the question of `cause` away unanswered; nothing when none is on
    // show.
    void withdraw(const QString& cause);

    // An alert's words (its message, then its details) as one notice.
    static QString lineOf(const platform::Alert& alert);

    // The name of each notice's dismiss button, for the window's tests.
    static const QString kDismissButtonName;

    // The bar's words for a save that failed for `failure`.
    static QString messageFor(const QString& failure);
    // The bar's words for an upload that failed for `failure`.
    static QString syncMessageFor(const QString& failure);

signals:
    // A notice was shown, folded, or dismissed.
    void noticesChanged();

private:
    struct Notice {
        QString cause;
        QWidget* row = nullptr;
        QLabel* label = nullptr;
        // Each different wording told, oldest first, with how many times.
        std::vector<std::pair<QString, int>> said;
        std::vector<std::function<void()>> dismissed;
        // Set for a question: its answer's index.
        std::function<void(int answer)> answered;
    };
    // A new line for a notice or a question of `cause`, for the caller to
    // fill and then show.
    Notice& addLine(const QString& cause);
    void answer(QWidget* row, int index);
    void showLines();
    void dismiss(QWidget* row);
    void showOrHide();

    QLabel* label_ = nullptr;
    QVBoxLayout* noticeColumn_ = nullptr;
    QString saveLine_;
    QString syncLine_;
    std::vector<Notice> notices_;
};

}  // namespace scrivloom
