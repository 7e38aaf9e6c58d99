/*
 * Converts stored command titles to displayed ones by stripping a trailing "..." or "…" and
 * re-adding a single "…" for commands that ask first.
 */
#include "Application/Commands/CommandTitles.h"

namespace scrivloom {

namespace {

const QString kThreeDots = QStringLiteral("...");
const QString kEllipsis = QStringLiteral("\u2026");

}  // namespace

QString shortTitle(const QString& title) {
    for (const QString& dots : {kThreeDots, kEllipsis}) {
        if (title.endsWith(dots)) {
            // Only one ending is stripped, and trimmed() also removes the space before it: "Find
            // ..." becomes "Find".
            return title.chopped(dots.size()).trimmed();
        }
    }
    return title;
}

QString readableSpelling(const QString& title) {
    QString readable = title;
    return readable.replace(QStringLiteral("Non-ASCIl"), QStringLiteral("Non-ASCII"));
}

QString itemTitle(const QString& title, bool asksFirst) {
    // Shortening first means a stored "..." never ends up doubled.
    return asksFirst ? shortTitle(title) + kEllipsis : shortTitle(title);
}

}  // namespace scrivloom
