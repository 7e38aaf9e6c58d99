#pragma once

#include <QString>
#include <QWidget>
#include <optional>
#include <string_view>

#include "Application/Shell/StyledRowDelegate.h"

class QLineEdit;

namespace scrivloom {

class ArrowTableView;
class JumpTableModel;

// A small floating window with a search field over a one-column table: the
// generic part of the command palette. Typing narrows the rows (the
// subclass decides how), Down in the field moves into the table, Up on the
// table's first row moves back, and the window closes whenever it stops
// being the active window. The query survives closing, so a reopened
// window shows the last search. Main thread only.
class JumpWindowController : public QWidget {
    Q_OBJECT

public:
    explicit JumpWindowController(QWidget* parent = nullptr);
    ~JumpWindowController() override;

    QLineEdit* searchField() const { return searchField_; }
    ArrowTableView* tableView() const { return tableView_; }
    // The current query; nothing: every row is shown.
    const std::optional<QString>& filter() const { return filter_; }

    // Shows and activates the window centred over the active window (on the
    // screen under the pointer when no window of the application is
    // active), puts the caret in the search field, reloads the table and
    // selects row 0. The search text is kept.
    virtual void showWindow();
    // Closes the window: it has stopped being the active window.
    void didLoseFocus();
    // The search field changed: the trimmed text becomes the query (nothing
    // when empty), the table reloads and row 0 is selected.
    void didSearchWithSearchField();
    // A key command typed in the search field ("moveDown:", "insertNewline:").
    // True when it was handled and the field must not handle it as well.
    virtual bool doCommandBySelector(std::string_view command);
    // Asks the table for its rows again.
    void reloadData();

protected:
    // The rows the table shows now, and what row `row` draws.
    virtual int numberOfRows() const = 0;
    virtual StyledRow rowView(int row) const = 0;

    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class JumpTableModel;

    // Moves the window over the one the person works in, within its screen,
    // where they are looking, rather than where the window manager puts a
    // new window.
    void placeOverActiveWindow();
    // Gives the table its selection colours from the window's palette.
    void tintSelection();

    QLineEdit* searchField_ = nullptr;
    ArrowTableView* tableView_ = nullptr;
    JumpTableModel* model_ = nullptr;
    std::optional<QString> filter_;
    // Set by showWindow() until the search field next takes the focus.
    bool selectSearchOnFocus_ = false;
};

}  // namespace scrivloom
