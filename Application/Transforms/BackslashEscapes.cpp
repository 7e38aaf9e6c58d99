#include "Application/Transforms/BackslashEscapes.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "Platform/Foundation/ConcurrentPerform.h"
#include "Platform/Text/PartBounds.h"
#include "Platform/Text/UninitializedText.h"

namespace scrivloom {

namespace {

bool needsEscape(char16_t unit) {
    return unit == u'\\' || unit == u'"' || unit == u'\'';
}

qsizetype escapedSize(QStringView part) {
    return part.size() + std::count_if(part.utf16(), part.utf16() + part.size(), needsEscape);
}

// One pass: each backslash, double quote and apostrophe gets a backslash
// before it. Doubling backslashes first and then escaping the quotes, as
// three replacements, gives the same text, since the backslashes added for
// the quotes are never doubled.
void writeEscaped(QStringView part, char16_t* out) {
    const char16_t* at = part.utf16();
    const char16_t* const end = at + part.size();
    for (;;) {
        const char16_t* const special = std::find_if(at, end, needsEscape);
        out = std::copy(at, special, out);
        if (special == end) {
            return;
        }
        *out++ = u'\\';
        *out++ = *special;
        at = special + 1;
    }
}

qsizetype strippedSize(QStringView part) {
    // Of a run of n backslashes, n / 2 stay (one for each escaped pair).
    qsizetype size = part.size();
    const char16_t* at = part.utf16();
    const char16_t* const end = at + part.size();
    while ((at = std::find(at, end, u'\\')) != end) {
        const char16_t* const runEnd = std::find_if(at, end, [](char16_t unit) { return unit != u'\\'; });
        size -= (runEnd - at + 1) / 2;
        at = runEnd;
    }
    return size;
}

void writeStripped(QStringView part, char16_t* out) {
    const char16_t* at = part.utf16();
    const char16_t* const end = at + part.size();
    for (;;) {
        const char16_t* const slash = std::find(at, end, u'\\');
        out = std::copy(at, slash, out);
        if (slash == end) {
            return;
        }
        // An escaped backslash stays as the second of the pair; a lone
        // backslash goes.
        const bool escapedBackslash = slash + 1 < end && slash[1] == u'\\';
        if (escapedBackslash) {
            *out++ = u'\\';
        }
        at = slash + (escapedBackslash ? 2 : 1);
    }
}

// The parts' results put together in a result made at its final length: each
// part is measured, then written at its place, all parts at once on several
// threads, which share the first writing of the result's fresh memory, most
// of the cost for a long text.
template <typename Size, typename Write>
QString writtenInParts(QStringView text, const std::vector<qsizetype>& bounds, const Size& size,
                       const Write& write) {
    const std::size_t parts = bounds.size() - 1;
    const auto part = [&](std::size_t i) { return text.sliced(bounds[i], bounds[i + 1] - bounds[i]); };
    std::vector<qsizetype> starts(parts + 1, 0);
    platform::Dispatch::concurrentPerform(parts, [&](std::size_t i) { starts[i + 1] = size(part(i)); });
    std::partial_sum(starts.begin(), starts.end(), starts.begin());
    QString result = platform::uninitializedText(starts.back());
    char16_t* const out = reinterpret_cast<char16_t*>(result.data());
    platform::Dispatch::concurrentPerform(parts, [&](std::size_t i) { write(part(i), out + starts[i]); });
    return result;
}

}  // namespace

QString escapingString(const QString& text) {
    return escapingString(text, platform::partsForText(text.size()));
}

QString escapingString(const QString& text, std::size_t parts) {
    // Every unit is escaped on its own, so a part may start anywhere.
    const auto anywhere = [](qsizetype) { return true; };
    return writtenInParts(text, platform::partBoundsWhere(text.size(), parts, 1, anywhere), escapedSize,
                          writeEscaped);
}

QString strippingSlashes(const QString& text) {
    return strippingSlashes(text, platform::partsForText(text.size()));
}

QString strippingSlashes(const QString& text, std::size_t parts) {
    // A run of backslashes is read in pairs from its start, so no part starts
    // inside one.
    const auto afterNoBackslash = [&text](qsizetype at) { return text[at - 1] != u'\\'; };
    return writtenInParts(text, platform::partBoundsWhere(text.size(), parts, 1, afterNoBackslash),
                          strippedSize, writeStripped);
}

}  // namespace scrivloom
