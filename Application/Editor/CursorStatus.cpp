#include "Application/Editor/CursorStatus.h"

#include "Platform/Text/CharacterSet.h"
#include "Platform/Text/Graphemes.h"

namespace scrivloom {
namespace {

struct Place {
    qsizetype line = 1;
    qsizetype column = 1;
};

QString placeText(const Place& place) {
    return QString::number(place.line) + u':' + QString::number(place.column);
}

}  // namespace

std::optional<QString> cursorStatus(QStringView text, qsizetype start, qsizetype length) {
    if (start < 0 || length < 0 || start > text.size() || length > text.size() - start) {
        return std::nullopt;
    }
    const qsizetype end = start + length;
    const platform::CharacterSet& newlines = platform::CharacterSet::newlines();
    Place place;
    Place startPlace;
    bool startReached = start == 0;
    qsizetype offset = 0;
    platform::forEachGrapheme(text, [&](QStringView character) {
        if (!startReached && offset >= start) {
            startPlace = place;
            startReached = true;
        }
        if (offset >= end) {
            return false;
        }
        if (newlines.containsAll(character)) {
            ++place.line;
            place.column = 1;
        } else {
            ++place.column;
        }
        offset += character.size();
        return true;
    });
    if (!startReached) {
        startPlace = place;
    }
    QString status = QStringLiteral("Line: ") + placeText(startPlace);
    if (length > 0) {
        status += QStringLiteral(" → ") + placeText(place);
    }
    return status;
}

}  // namespace scrivloom
