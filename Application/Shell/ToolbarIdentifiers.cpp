/*
 * Builds each toolbar item identifier on first call as a function-local static, so every caller
 * gets a reference to the same string; allowed() and defaults() build their lists from those same
 * functions rather than from copies of the names. C++ initialises such statics once, even with
 * several threads, and only when first asked for, so no list can be built before the identifiers
 * it holds.
 */
#include "Application/Shell/ToolbarIdentifiers.h"

namespace scrivloom::ToolbarIdentifiers {

namespace {
// Each identifier is this fixed prefix followed by the item's name; changing either would leave
// toolbar arrangements saved earlier naming items that no longer match.
QString item(const char* name) {
    return QStringLiteral("org.scrivloom.Scrivloom.") + QLatin1String(name);
}
}  // namespace

const QString& links() {
    static const QString identifier = item("ToolbarLinksButtonItem");
    return identifier;
}

const QString& floatWindow() {
    static const QString identifier = item("ToolbarFloatWindowButtonItem");
    return identifier;
}

const QString& infoSidebar() {
    static const QString identifier = item("InfoSidebarToolbarItem");
    return identifier;
}

const QString& rearrange() {
    static const QString identifier = item("ToolbarRearrangeButtonItem");
    return identifier;
}

const QString& history() {
    static const QString identifier = item("ToolbarHistoryButtonItem");
    return identifier;
}

const QString& sidebarTrackingSeparator() {
    static const QString identifier = item("SidebarTrackingSeparator");
    return identifier;
}

const QString& flexibleSpace() {
    static const QString identifier = item("FlexibleSpace");
    return identifier;
}

const QString& space() {
    static const QString identifier = item("Space");
    return identifier;
}

// Each of the eight identifiers appears exactly once here.
const QStringList& allowed() {
    static const QStringList identifiers = {history(),       sidebarTrackingSeparator(),
                                            rearrange(),     links(),
                                            floatWindow(),   infoSidebar(),
                                            flexibleSpace(), space()};
    return identifiers;
}

// flexibleSpace appears twice, so this list has eight entries but only seven distinct items; code
// that treats it as a set would drop one of the spaces.
const QStringList& defaults() {
    static const QStringList identifiers = {flexibleSpace(), sidebarTrackingSeparator(),
                                            flexibleSpace(), rearrange(),
                                            links(),         history(),
                                            floatWindow(),   infoSidebar()};
    return identifiers;
}

}  // namespace scrivloom::ToolbarIdentifiers
