/*
 * Builds font descriptors from names such as "Menlo-Bold" and turns them into Qt fonts. A name is
 * split at its last hyphen only when the part after it is a known style suffix; that suffix's
 * trait bits are stored, and the rest of the name becomes the family, which is followed by
 * fallback families from a fixed table. Font holds that descriptor by value, and toQFont maps its
 * families, size and trait bits onto a QFont. Both tables are function-local statics, built on
 * first use.
 */
#include "Platform/Text/Font.h"

#include <map>
#include <utility>

namespace platform {

namespace {

// Families named by the program that Debian does not ship, and the ones that
// take their place: a monospaced face for code, humanist sans faces for titles.
const std::map<QString, QStringList>& fallbackTable() {
    static const std::map<QString, QStringList> table = {
        {QStringLiteral("Menlo"), {QStringLiteral("DejaVu Sans Mono")}},
        {QStringLiteral("Monaco"), {QStringLiteral("DejaVu Sans Mono")}},
        {QStringLiteral("Gill Sans"), {QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans")}},
        {QStringLiteral("GillSans"), {QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans")}},
        {QStringLiteral("Helvetica"), {QStringLiteral("DejaVu Sans")}},
        {QStringLiteral("Helvetica Neue"), {QStringLiteral("DejaVu Sans")}},
        {QStringLiteral("Times"), {QStringLiteral("DejaVu Serif")}},
    };
    return table;
}

// Style suffixes of hyphenated font names and the traits they stand for.
const std::map<QString, std::uint32_t>& styleSuffixes() {
    static const std::map<QString, std::uint32_t> suffixes = {
        {QStringLiteral("Regular"), 0},
        {QStringLiteral("Roman"), 0},
        {QStringLiteral("Book"), 0},
        {QStringLiteral("Bold"), font_trait::kBold},
        {QStringLiteral("Italic"), font_trait::kItalic},
        {QStringLiteral("Oblique"), font_trait::kItalic},
        {QStringLiteral("BoldItalic"), font_trait::kBold | font_trait::kItalic},
        {QStringLiteral("BoldOblique"), font_trait::kBold | font_trait::kItalic},
    };
    return suffixes;
}

FontDescriptor descriptorForName(const QString& name, double pointSize) {
    FontDescriptor descriptor;
    descriptor.name = name;
    descriptor.pointSize = pointSize;
    QString family = name;
    const qsizetype hyphen = name.lastIndexOf(u'-');
    // Only the last hyphen counts, and a hyphen at index 0 is ignored. "Menlo-Bold" gives family
    // "Menlo" with kBold. "Foo-Light" keeps the whole name as its family and has no traits,
    // because "Light" is not a listed suffix.
    if (hyphen > 0) {
        const auto suffix = styleSuffixes().find(name.mid(hyphen + 1));
        if (suffix != styleSuffixes().end()) {
            family = name.left(hyphen);
            descriptor.symbolicTraits = suffix->second;
        }
    }
    // This runs after the split, so "GillSans-Italic" also ends with family "Gill Sans", while
    // descriptor.name keeps the name as it was asked for.
    if (family == QLatin1String("GillSans")) {
        family = QStringLiteral("Gill Sans");
    }
    descriptor.families = Font::familiesWithFallbacks(family);
    return descriptor;
}

}  // namespace

// The mask is replaced, not merged: withSymbolicTraits(kBold) on an italic descriptor drops the
// italic bit.
FontDescriptor FontDescriptor::withSymbolicTraits(std::uint32_t traits) const {
    FontDescriptor copy = *this;
    copy.symbolicTraits = traits;
    return copy;
}

Font::Font(const QString& name, double pointSize) : descriptor_(descriptorForName(name, pointSize)) {}

Font::Font(FontDescriptor descriptor, double pointSize) : descriptor_(std::move(descriptor)) {
    // A size of 0 or less leaves the descriptor's own size, which may itself be 0.
    if (pointSize > 0) {
        descriptor_.pointSize = pointSize;
    }
}

bool Font::isBold() const {
    return (descriptor_.symbolicTraits & font_trait::kBold) != 0;
}

bool Font::isItalic() const {
    return (descriptor_.symbolicTraits & font_trait::kItalic) != 0;
}

QFont Font::toQFont() const {
    QFont font;
    font.setFamilies(descriptor_.families);
    // A size of 0 or less leaves QFont's default point size in place.
    if (descriptor_.pointSize > 0) {
        font.setPointSizeF(descriptor_.pointSize);
    }
    font.setBold(isBold());
    font.setItalic(isItalic());
    // Expanded is tested first, so a mask with both width bits gives an expanded font. Vertical,
    // leading and UI-optimized bits have no effect here.
    if (descriptor_.symbolicTraits & font_trait::kExpanded) {
        font.setStretch(QFont::Expanded);
    } else if (descriptor_.symbolicTraits & font_trait::kCondensed) {
        font.setStretch(QFont::Condensed);
    }
    if (descriptor_.symbolicTraits & font_trait::kMonoSpace) {
        font.setStyleHint(QFont::Monospace);
    }
    return font;
}

QStringList Font::familiesWithFallbacks(const QString& family) {
    QStringList families{family};
    // The lookup is exact and case-sensitive, so "menlo" gets no fallbacks. The family itself
    // always stays first, even when it has no table entry.
    const auto fallbacks = fallbackTable().find(family);
    if (fallbacks != fallbackTable().end()) {
        families += fallbacks->second;
    }
    return families;
}

}  // namespace platform
