#pragma once

#include <QColor>
#include <QString>
#include <optional>

#include "Platform/Text/AttributeValue.h"
#include "Platform/Text/Font.h"

namespace scrivloom {

// The editor's shared fonts and colours. Fonts are made on first use and kept
// until clearFontCache, so that styling every keystroke makes no fonts. The
// families named here fall back to ones Debian ships ("Menlo" to DejaVu Sans
// Mono, "Gill Sans" to Noto Sans). Main thread only; nothing is locked.
class Styles {
public:
    // Body size when settings::baseFontSize() is absent or 0, and the smallest size.
    static constexpr double defaultBaseFontSize = 16;
    static constexpr double minimumBaseFontSize = 6;

    // The shared instance, made on first use and kept for the process.
    static Styles& shared();

    // The body text colour; nothing means the text colour of the appearance
    // in force when the attributes are made.
    std::optional<QColor> fontColor;
    QString fontName = QStringLiteral("Menlo-Regular");
    QString italicFontName = QStringLiteral("Menlo-Italic");
    QString boldFontName = QStringLiteral("Menlo-Bold");
    QString boldItalicFontName = QStringLiteral("Menlo-BoldItalic");
    QString nodeTitleFontName = QStringLiteral("Gill Sans");

    // fontName at the size under settings::baseFontSize(): 16 when it is absent or 0,
    // else at least 6.
    const platform::Font& font();
    // font with the bold trait at font's size; font itself when none of its
    // families has a bold face here.
    const platform::Font& boldFont();
    // nodeTitleFontName at 14 points; clearFontCache keeps it.
    const platform::Font& nodeTitleFont();

    // The font and the text colour.
    platform::AttributeDictionary defaultAttributes();
    // The same with the text colour of the dark appearance when `dark`, else
    // of the light one, whatever the appearance in force (fontColor, when
    // set, stays).
    platform::AttributeDictionary defaultAttributes(bool dark);
    // A link's colour (the named colour "WikiLink" of the appearance in
    // force), a single underline and the pointing-hand cursor.
    platform::AttributeDictionary linkAttributes() const;
    // The same with the link colour of the dark appearance when `dark`, else
    // of the light one, whatever the appearance in force.
    platform::AttributeDictionary linkAttributes(bool dark) const;

    // Stores the larger of `size` and 6 under settings::baseFontSize(), or removes the
    // key for 0 (the default size applies again); then clearFontCache().
    void setBaseFontSize(double size);
    // Forgets the body and bold fonts; the node title font stays.
    void clearFontCache();

private:
    std::optional<platform::Font> font_;
    std::optional<platform::Font> boldFont_;
    std::optional<platform::Font> nodeTitleFont_;
};

}  // namespace scrivloom
