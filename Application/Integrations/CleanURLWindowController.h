#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "Application/Commands/Command.h"
#include "Application/Integrations/UrlComponents.h"

class QCheckBox;
class QPushButton;
class QTableWidget;

namespace scrivloom {

// The sheet of the URL cleaner: one row per query item of the URL, with a
// tick box (ticked: the item stays), its name and its value, and a tick box
// above the table for all rows. Every tick is remembered per item name
// (QueryItemChoices), so a name unticked once is unticked in every later URL.
// Cancel, Save and Remove All each call their callback once and end the
// sheet; closing the sheet otherwise counts as Cancel. Main thread only.
class CleanURLWindowController : public QDialog {
    Q_OBJECT
public:
    explicit CleanURLWindowController(QWidget* parent = nullptr);

    std::function<void()> discardAndClose;
    std::function<void(const QString& cleanedURL)> saveAndInsert;

    const std::optional<QString>& urlStr() const { return urlStr_; }
    // Stores the URL and lists its query items (none for nothing).
    void setUrlStr(std::optional<QString> url);
    // The query items in the order of the rows.
    const std::vector<QueryItem>& components() const { return components_; }
    // The URL without the items whose names are remembered as removed.
    QString cleanedURL() const;

    // A row's tick box changed to `ticked`.
    void checkboxClicked(int row, bool ticked);
    // The tick box above the table was clicked (a mixed state becomes ticked).
    void allCheckboxClicked();
    // Ticked when every row is kept, unticked when every row is removed or
    // there are none, mixed otherwise.
    void updateAllCheckbox();
    void cancel();
    void save();
    // Remembers every listed name as removed, then saves.
    void removeAll();

    QTableWidget* tableView() const { return tableView_; }
    QCheckBox* allCheckbox() const { return allCheckbox_; }
    QPushButton* saveButton() const { return saveButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    QPushButton* removeAllButton() const { return removeAllButton_; }

    void reject() override;

private:
    void reloadData();
    void endSheet();

    QTableWidget* tableView_;
    QCheckBox* allCheckbox_;
    QPushButton* saveButton_;
    QPushButton* cancelButton_;
    QPushButton* removeAllButton_;
    std::optional<QString> urlStr_;
    std::vector<QueryItem> components_;
    bool ended_ = false;
};

// The controller of the sheet shown last; each run replaces it.
QPointer<CleanURLWindowController>& cleanURLWindowController();

// Opens the URL cleaner's sheet on the front editor's window for the text
// and completes when the sheet ends: the cleaned URL on Save and Remove All,
// the text unchanged on Cancel, both with success. Without an editor window
// it completes at once with no text and failure. Its title is the one of
// the HTML text command, so the two share one run counter.
class ZCleanURL : public Command {
public:
    QString name() const override;
    void run(Completion completion) override;
};

}  // namespace scrivloom
