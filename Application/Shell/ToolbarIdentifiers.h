#pragma once

#include <QString>
#include <QStringList>

namespace scrivloom {

// The main window toolbar's item identifiers. They are stored data: the
// saved toolbar arrangement names its items by them.
namespace ToolbarIdentifiers {

const QString& links();
const QString& floatWindow();
const QString& infoSidebar();
const QString& rearrange();
const QString& history();
// The separator that follows the split view's divider, a flexible space and
// a fixed space.
const QString& sidebarTrackingSeparator();
const QString& flexibleSpace();
const QString& space();

// What the user may place, in the order offered.
const QStringList& allowed();
// What a new toolbar shows.
const QStringList& defaults();

}  // namespace ToolbarIdentifiers
}  // namespace scrivloom
