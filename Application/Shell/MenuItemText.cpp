#include "Application/Shell/MenuItemText.h"

namespace scrivloom {

QString menuItemText(const QString& title) {
    return QString(title).replace(u'&', QStringLiteral("&&"));
}

QString shownMenuItemTitle(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (qsizetype at = 0; at < text.size(); ++at) {
        // A mark shows the character after it: "&&" shows one "&".
        if (text[at] == u'&' && ++at == text.size()) {
            break;
        }
        shown += text[at];
    }
    return shown;
}

}  // namespace scrivloom
