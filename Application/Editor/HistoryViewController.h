#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "Application/Commands/Command.h"

class QListWidget;

namespace scrivloom {

class TextEditorViewController;

// The command history list shown in the main window's history popup: the
// runs of this session, newest first. Selecting an entry previews its text
// in the editor; a row's restore button, or Return on the chosen row, makes
// that text the note (one undoable edit); closing the list without a restore
// brings the editor's own text back. An entry without text (a failed run)
// previews and restores as an empty text. The list has the keyboard as it
// appears. Main thread only.
class HistoryViewController : public QWidget {
    Q_OBJECT

public:
    // `frontEditor` finds the editor to preview in (null: none, and the
    // list changes nothing).
    explicit HistoryViewController(std::function<TextEditorViewController*()> frontEditor,
                                   QWidget* parent = nullptr);

    QListWidget* tableView() const { return tableView_; }
    // What the list shows: the history as it was when the list appeared.
    const std::vector<Command::RevertInfo>& sortedReverts() const { return sortedReverts_; }
    // A restore happened while the list was showing.
    bool didRestore() const { return didRestore_; }

    // The list is about to appear: the history, newest first, fills it.
    void viewWillAppear();
    // The list goes away: a preview that was not restored is taken back.
    void viewWillDisappear();
    // Makes `entry` the note and closes the list's window.
    void restore(const Command::RevertInfo& entry);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    static constexpr QSize kMinimumSize{320, 360};

    void tableViewSelectionDidChange();
    void fitWidthToRows(int widest);

    std::function<TextEditorViewController*()> frontEditor_;
    QListWidget* tableView_ = nullptr;
    std::vector<Command::RevertInfo> sortedReverts_;
    bool didRestore_ = false;
};

}  // namespace scrivloom
