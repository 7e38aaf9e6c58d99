/*
 * Builds the note's fonts and text attributes from the settings and caches each font at its first
 * use. The bold font is derived from the body font, and the body font itself is used when no bold
 * face is installed. Setting the base size writes the setting and clears the body and bold fonts,
 * so that the next call reads the setting again. The title font depends on no setting and stays
 * cached.
 */
#include "Application/Editor/Styles.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <algorithm>

#include "Application/Commands/Settings.h"
#include "Application/Editor/NamedColors.h"
#include "Platform/Text/AttributeNames.h"
#include "Platform/Text/CursorAttribute.h"
#include "Platform/Text/UnderlineStyle.h"

namespace scrivloom {
namespace {

constexpr double kNodeTitleFontSize = 14;

// Whether the first of `families` installed here has a bold face. Without a
// GUI application there is no font database to ask, and Qt will make a bold
// face of whatever it finds.
bool hasBoldFace(const QStringList& families) {
    // Only the first installed family is asked; none installed answers false.
    if (QGuiApplication::instance() == nullptr) {
        return true;
    }
    for (const QString& family : families) {
        if (!QFontDatabase::hasFamily(family)) {
            continue;
        }
        const QStringList styles = QFontDatabase::styles(family);
        return std::any_of(styles.begin(), styles.end(),
                           [&](const QString& style) { return QFontDatabase::bold(family, style); });
    }
    return false;
}

QString boldNameOf(const QString& name) {
    // Replaces what follows the last hyphen, so "Face-Regular" gives "Face-Bold"; a name without a
    // hyphen, or with one only at its start, has "-Bold" appended to all of it.
    const qsizetype hyphen = name.lastIndexOf(u'-');
    return (hyphen > 0 ? name.left(hyphen) : name) + QStringLiteral("-Bold");
}

}  // namespace

Styles& Styles::shared() {
    // Allocated once and never deleted, so it stays usable while other statics are torn down at
    // exit.
    static Styles* const instance = new Styles();
    return *instance;
}

const platform::Font& Styles::font() {
    if (!font_) {
        const double stored = settings::baseFontSize().get();
        // A stored 0 means no size was chosen; any other stored size is raised to at least the
        // minimum.
        const double size = stored == 0 ? defaultBaseFontSize : std::max(stored, minimumBaseFontSize);
        font_.emplace(fontName, size);
    }
    return *font_;
}

const platform::Font& Styles::boldFont() {
    if (!boldFont_) {
        const platform::Font& body = font();
        platform::FontDescriptor bold =
            body.fontDescriptor().withSymbolicTraits(body.symbolicTraits() | platform::font_trait::kBold);
        bold.name = boldNameOf(body.fontName());
        if (hasBoldFace(bold.families)) {
            boldFont_.emplace(std::move(bold), body.pointSize());
        } else {
            // Without a bold face the bold font is the body font itself, not a face synthesized by
            // the library.
            boldFont_ = body;
        }
    }
    return *boldFont_;
}

const platform::Font& Styles::nodeTitleFont() {
    if (!nodeTitleFont_) {
        nodeTitleFont_.emplace(nodeTitleFontName, kNodeTitleFontSize);
    }
    return *nodeTitleFont_;
}

platform::AttributeDictionary Styles::defaultAttributes() {
    // A set fontColor overrides the appearance's text color.
    return {
        {platform::attribute::kFont, font()},
        {platform::attribute::kForegroundColor, fontColor.value_or(textColor())},
    };
}

platform::AttributeDictionary Styles::defaultAttributes(bool dark) {
    return {
        {platform::attribute::kFont, font()},
        {platform::attribute::kForegroundColor, fontColor.value_or(textColor(dark))},
    };
}

platform::AttributeDictionary Styles::linkAttributes() const {
    return linkAttributes(isDarkAppearance());
}

platform::AttributeDictionary Styles::linkAttributes(bool dark) const {
    platform::AttributeDictionary attributes = {
        {platform::attribute::kUnderlineStyle, platform::underline::kSingle},
        {platform::attribute::kCursor, platform::cursor::kPointingHand},
    };
    // No foreground color is added where the named color is not found, so the link keeps the
    // surrounding text's color.
    if (const auto color = namedColor(QStringLiteral("WikiLink"), dark)) {
        attributes.emplace(platform::attribute::kForegroundColor, *color);
    }
    return attributes;
}

void Styles::setBaseFontSize(double size) {
    // A size of 0 removes the setting, so font() falls back to the default size.
    if (size != 0) {
        settings::baseFontSize().set(std::max(size, minimumBaseFontSize));
    } else {
        settings::baseFontSize().remove();
    }
    clearFontCache();
}

void Styles::clearFontCache() {
    // Only these two fonts follow the base size; nodeTitleFont_ is kept.
    font_.reset();
    boldFont_.reset();
}

}  // namespace scrivloom
