#pragma once

#include <QString>
#include <QStringView>

namespace scrivloom {

// Writing a JSON text out again as it is read, without building its value.
// The value of a large text takes several times the text's memory, and the
// written result alone is as large again, so the orders that keep members as
// they came are written straight from the reader's events.

enum class StreamedJSONEnd {
    Written,
    // Not one JSON object or array, or a whole number that 64 bits cannot
    // hold.
    NotJSON,
    // An object names a key twice: which member stays, and where, is the
    // value's to decide, so such a text is left to the writer of values.
    DuplicateKey,
};

struct StreamedJSON {
    StreamedJSONEnd end = StreamedJSONEnd::NotJSON;
    // Written only.
    QString text;
};

// `text` (well-formed UTF-16) written as reformatJSON writes it without
// sorted keys: two-space indentation and ": " when `pretty`, else no spaces.
// The text is read twice, first to size the result and then to write it, so
// nothing but the result grows with the text.
StreamedJSON streamedJSON(QStringView text, bool pretty);

}  // namespace scrivloom
