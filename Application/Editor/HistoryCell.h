#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "Application/Commands/Command.h"

class QLabel;
class QPushButton;

namespace scrivloom {

// One row of the command history list: the command's title, when it ran,
// and a button that restores the text it left.
class HistoryCell : public QWidget {
    Q_OBJECT

public:
    explicit HistoryCell(QWidget* parent = nullptr);

    QLabel* nameTextField = nullptr;
    QLabel* dateTextField = nullptr;
    // Left empty: the list does not show whether a run succeeded.
    QLabel* succesTextField = nullptr;
    QPushButton* restoreButton = nullptr;

    // The entry the row shows.
    std::optional<Command::RevertInfo> revert;
    // Called by the restore button with the row's entry.
    std::function<void(const Command::RevertInfo&)> didRestore;

    // Shows `entry`; one without text (failed, still running) restores as
    // an empty text.
    void configure(const Command::RevertInfo& entry);
    // The restore button's action.
    void restoreSnapshot();
};

}  // namespace scrivloom
