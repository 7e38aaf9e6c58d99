#include "Platform/Text/CanonicalText.h"

#include <unicode/normalizer2.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <algorithm>

#include "Platform/Text/Graphemes.h"

namespace platform {
namespace {

// No character below U+00C0 has a decomposition or combines with its
// neighbours into one character (but for CR LF), so such text is its own
// canonical form; most lines of real text take this path.
bool belowFirstDecomposable(const QString& text) {
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0xC0; });
}

const UChar* icu(const QString& text) {
    return reinterpret_cast<const UChar*>(text.utf16());
}

// Runs an ICU string transform that reports the length it needs when the
// buffer is too small, growing the buffer once.
template <typename Transform>
QString transformed(const QString& text, Transform transform) {
    QString result(text.size() + text.size() / 2 + 8, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = transform(reinterpret_cast<UChar*>(result.data()), int32_t(result.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        result.resize(length);
        status = U_ZERO_ERROR;
        length = transform(reinterpret_cast<UChar*>(result.data()), int32_t(result.size()), &status);
    }
    if (U_FAILURE(status)) {
        return text;
    }
    result.resize(length);
    return result;
}

QString decomposed(const QString& text) {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
    if (U_FAILURE(status)) {
        return text;
    }
    const int32_t normalPrefix = unorm2_spanQuickCheckYes(nfd, icu(text), int32_t(text.size()), &status);
    if (U_SUCCESS(status) && normalPrefix == text.size()) {
        return text;
    }
    return transformed(text, [&](UChar* buffer, int32_t capacity, UErrorCode* error) {
        return unorm2_normalize(nfd, icu(text), int32_t(text.size()), buffer, capacity, error);
    });
}

}  // namespace

QString canonicalForm(const QString& text) {
    if (belowFirstDecomposable(text)) {
        return text;
    }
    return decomposed(text);
}

QString caseFoldedCanonicalForm(const QString& text) {
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; })) {
        return text.toLower();
    }
    // Folding a decomposed text and decomposing again is the canonical caseless
    // match: folding may produce characters that have decompositions.
    const QString source = decomposed(text);
    const QString folded = transformed(source, [&](UChar* buffer, int32_t capacity, UErrorCode* error) {
        return u_strFoldCase(buffer, capacity, icu(source), int32_t(source.size()), U_FOLD_CASE_DEFAULT,
                             error);
    });
    return decomposed(folded);
}

bool containsCanonically(const QString& text, const QString& needle) {
    if (needle.isEmpty()) {
        return false;
    }
    const auto plain = [](const QString& s) {
        return std::all_of(s.cbegin(), s.cend(), [](QChar c) { return c.unicode() < 0xC0 && c != u'\r'; });
    };
    if (plain(text) && plain(needle)) {
        return text.contains(needle);
    }
    const QString haystack = decomposed(text);
    const QString sought = decomposed(needle);
    std::vector<qsizetype> boundaries;
    for (qsizetype at = haystack.indexOf(sought); at >= 0; at = haystack.indexOf(sought, at + 1)) {
        if (boundaries.empty()) {
            boundaries = graphemeBoundaries(haystack);
        }
        if (std::binary_search(boundaries.begin(), boundaries.end(), at) &&
            std::binary_search(boundaries.begin(), boundaries.end(), at + sought.size())) {
            return true;
        }
    }
    return false;
}

}  // namespace platform
