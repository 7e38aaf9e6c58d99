#pragma once

#include <QPointer>
#include <QSplitter>
#include <QString>
#include <optional>

namespace scrivloom {

// A toolbar item's state after validation.
struct ToolbarItemState {
    bool enabled = false;
    // Nothing: the tooltip stays as it was.
    std::optional<QString> toolTip;
};

// The main window's content: a horizontal split view whose first item holds
// the editor and whose last item the statistics panel (the info panel),
// which the user shows and hides. Whether the info panel is hidden is kept
// in settings::hideSideBar().
class WindowSplitViewController : public QSplitter {
    Q_OBJECT

public:
    explicit WindowSplitViewController(QWidget* parent = nullptr);

    // Puts the editor first and the info panel last; both become children.
    // The editor keeps room for a line of words however small the window.
    void setItems(QWidget* detail, QWidget* info);
    QWidget* detailItem() const { return detailItem_; }
    QWidget* infoItem() const { return infoItem_; }

    bool isInfoCollapsed() const;
    void setInfoCollapsed(bool collapsed);
    // Shows a hidden info panel or hides a shown one, then stores its new
    // state under settings::hideSideBar().
    void toggleInfoSidebar();

    // Tooltip and state of a toolbar item while this view validates it: the
    // info item is enabled with a tooltip that says what a click does; every
    // other item is disabled. There is no sidebar to show or hide: the
    // split view holds the editor and the info panel only.
    ToolbarItemState validateToolbarItem(const QString& identifier) const;

private:
    QPointer<QWidget> detailItem_;
    QPointer<QWidget> infoItem_;
};

}  // namespace scrivloom
