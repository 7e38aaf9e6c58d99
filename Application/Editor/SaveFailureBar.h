#pragma once

#include <QFrame>
#include <QString>
#include <optional>

class QLabel;

namespace scrivloom {

// The bar above the note that says the note is not saved, or not opened, and
// why. It stays, without asking anything, while saves fail (each retry would
// otherwise be an alert to dismiss), and goes once one succeeds. Main thread
// only.
class SaveFailureBar : public QFrame {
    Q_OBJECT
public:
    explicit SaveFailureBar(QWidget* parent = nullptr);

    // Shows the bar with `failure`, the reason the save failed, or hides it
    // for nothing.
    void showFailure(const std::optional<QString>& failure);
    // Shows the bar with `refusal`, the reason the note file was left
    // unopened, before any save was tried.
    void showRefusal(const QString& refusal);
    // What the bar says ("" while hidden).
    QString message() const;

    // The bar's words for a save that failed for `failure`.
    static QString messageFor(const QString& failure);

private:
    void showMessage(const QString& message);

    QLabel* label_ = nullptr;
};

}  // namespace scrivloom
