#pragma once

#include <QFrame>
#include <QString>
#include <optional>

class QLabel;

namespace scrivloom {

// The bar above the note that says the note is not saved, not opened or not
// synced, and why. Each line stays, without asking anything, while its saves
// or uploads fail (each retry would otherwise be an alert to dismiss), and
// goes once one succeeds; the bar goes with its last line. Main thread only.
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
    // Says that the note is not synced because of `failure`, the reason its
    // record could not be written to the sync folder; nothing takes that
    // line away.
    void showSyncFailure(const std::optional<QString>& failure);
    // What the bar says, a line each ("" while hidden).
    QString message() const;

    // The bar's words for a save that failed for `failure`.
    static QString messageFor(const QString& failure);
    // The bar's words for an upload that failed for `failure`.
    static QString syncMessageFor(const QString& failure);

private:
    void showLines();

    QLabel* label_ = nullptr;
    QString saveLine_;
    QString syncLine_;
};

}  // namespace scrivloom
