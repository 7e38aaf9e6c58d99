#include "Application/Transforms/TextTrimming.h"

#include <algorithm>
#include <vector>

#include "Platform/Foundation/ConcurrentPerform.h"
#include "Platform/Text/CharacterSet.h"
#include "Platform/Text/DecodedParts.h"
#include "Platform/Text/LineViews.h"
#include "Platform/Text/Lines.h"
#include "Platform/Text/PartBounds.h"
#include "Platform/Text/Trimming.h"
#include "Platform/Text/UninitializedText.h"

namespace scrivloom {

namespace {

// Removing the members of a set from the ends of each line is also what the
// patterns "^\s+" and "\s+$" (or a bracket of typed characters) would remove
// line by line: inside a line, which holds no newline characters, ICU's \s
// is exactly the whitespace set. Trimming by set needs no pattern built from
// what the user typed, and no regular expression per line.
// Each trimmed line is copied straight into one result made at the text's
// length (trimming only shortens it), so a long note costs no string per
// line. A long text is trimmed in parts cut after line feeds, on several
// threads, each part from the place of its own first unit, and the parts are
// then moved together (see DecodedParts).
QString trimmingPerLine(const QString& text, const platform::CharacterSet& set, TrimmedEnds ends,
                        std::size_t parts) {
    const std::vector<qsizetype> bounds = platform::partBoundsAfterLineFeeds(text, parts);
    QString result = platform::uninitializedText(text.size());
    platform::DecodedParts places(result.data(), bounds);
    platform::Dispatch::concurrentPerform(bounds.size() - 1, [&](std::size_t i) {
        // A part ends with the line feed after its last line, so it is
        // written with the empty line that follows that feed, and the next
        // part starts a line of its own.
        QChar* const start = places.start(i);
        QChar* out = start;
        bool first = true;
        platform::forEachLine(QStringView(text).sliced(bounds[i], bounds[i + 1] - bounds[i]),
                              [&](QStringView line) {
                                  if (!first) {
                                      *out++ = u'\n';
                                  }
                                  first = false;
                                  const QStringView trimmed = platform::trimmedCharacters(line, set, ends);
                                  out = std::copy(trimmed.begin(), trimmed.end(), out);
                              });
        places.finish(i, out - start);
    });
    result.truncate(*places.join());
    return result;
}

}  // namespace

QString trimmingWhitespace(const QString& text) {
    return platform::trimmingWhitespaceAndNewlines(text);
}

QString trimmingWhitespacePerLine(const QString& text, TrimmedEnds ends) {
    return trimmingWhitespacePerLine(text, ends, platform::partsForText(text.size()));
}

QString trimmingWhitespacePerLine(const QString& text, TrimmedEnds ends, std::size_t parts) {
    return trimmingPerLine(text, platform::CharacterSet::whitespaces(), ends, parts);
}

QString trimmingCharactersPerLine(const QString& text, const QString& characters, TrimmedEnds ends) {
    return trimmingPerLine(text, platform::CharacterSet::fromCharacters(characters), ends,
                           platform::partsForText(text.size()));
}

}  // namespace scrivloom
