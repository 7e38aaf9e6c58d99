#pragma once

#include <QFrame>
#include <QString>
#include <optional>

class QLabel;

namespace scrivloom {

// The bar above the note that says the note is not saved and why. It stays,
// without asking anything, while saves fail (each retry would otherwise be
// an alert to dismiss), and goes once one succeeds. Main thread only.
class SaveFailureBar : public QFrame {
    Q_OBJECT
public:
    explicit SaveFailureBar(QWidget* parent = nullptr);

    // Shows the bar with `failure`, the reason the save failed, or hides it
    // for nothing.
    void showFailure(const std::optional<QString>& failure);
    // What the bar says ("" while hidden).
    QString message() const;

    // The bar's words for a save that failed for `failure`.
    static QString messageFor(const QString& failure);

private:
    QLabel* label_ = nullptr;
};

}  // namespace scrivloom
