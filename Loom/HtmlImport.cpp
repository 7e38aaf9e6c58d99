/*
 * Converts HTML into an AttributedString using Qt's rich-text parser. A QTextDocument breaks the
 * HTML into blocks of formatted fragments. Each fragment's text is appended with a font, an
 * optional foreground colour and an optional link. Blocks are separated by a line feed, and
 * trailing spaces and line feeds are cut down to one line feed.
 */
#include "Loom/HtmlImport.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include "Platform/Text/AttributeNames.h"

namespace loom {

namespace {

// Images and style sheets named by the HTML are never fetched: the text is
// outside input and must not make the program read files.
class DetachedTextDocument : public QTextDocument {
protected:
    // Answers every resource request with an empty QVariant, so nothing is loaded.
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

platform::Font fontOf(const QTextCharFormat& format) {
    const QFont qfont = format.font();
    const QStringList families = format.fontFamilies().toStringList();
    // The first listed family wins; without a list, the QFont's own family is used.
    const QString family = families.isEmpty() ? qfont.family() : families.front();
    std::uint32_t traits = 0;
    if (qfont.bold()) {
        traits |= platform::font_trait::kBold;
    }
    if (qfont.italic()) {
        traits |= platform::font_trait::kItalic;
    }
    platform::Font font(family, qfont.pointSizeF());
    return traits == 0 ? font
                       : platform::Font(font.fontDescriptor().withSymbolicTraits(traits), qfont.pointSizeF());
}

platform::AttributeDictionary attributesOf(const QTextCharFormat& format) {
    platform::AttributeDictionary attributes{{platform::attribute::kFont, fontOf(format)}};
    // A colour is added only when the format sets one, so text without one gets no colour
    // attribute.
    if (format.hasProperty(QTextFormat::ForegroundBrush)) {
        attributes.emplace(platform::attribute::kForegroundColor, format.foreground().color());
    }
    if (format.isAnchor() && !format.anchorHref().isEmpty()) {
        attributes.emplace(platform::attribute::kLink, QUrl(format.anchorHref()));
    }
    return attributes;
}

}  // namespace

LoomResult<platform::AttributedString> attributedStringFromHTML(const QString& html) {
    DetachedTextDocument document;
    document.setHtml(html);
    platform::AttributedString text;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // The separator between blocks carries the character format of the block that follows it.
        if (block != document.begin()) {
            text.append(QStringLiteral("\n"), attributesOf(block.charFormat()));
        }
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment part = fragment.fragment();
            if (part.isValid()) {
                text.append(part.text(), attributesOf(part.charFormat()));
            }
        }
    }
    // White space after the last closing tag is markup, not text: the text
    // ends with its last paragraph's line feed.
    qsizetype end = text.length();
    while (end > 0 && (text.string().at(end - 1) == u' ' || text.string().at(end - 1) == u'\n')) {
        --end;
    }
    // For example, "Hi\n \n" ends at 2 and becomes "Hi\n". Text with no trailing white space, or
    // with nothing but white space, is left as it is.
    if (end > 0 && end < text.length()) {
        text.replaceCharacters({end, text.length() - end}, QStringLiteral("\n"));
    }
    return text;
}

}  // namespace loom
