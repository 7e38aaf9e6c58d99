/*
 * Lays out and draws attributed text with QTextLayout, one layout per paragraph split at newline
 * characters. layOut takes each paragraph's style from its first unit, turns each run's attributes
 * into a QTextCharFormat with characterFormat, sets alignment, tabs and direction, then stacks
 * lines with the style's spacing and line height limits. boundingSize, elidedToWidth and
 * drawAttributedString build a fresh layout on each call; drawing also paints attachment images
 * into the room characterFormat reserves for them.
 */
#include "Platform/Text/AttributedTextLayout.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextOption>
#include <cmath>
#include <memory>
#include <vector>

#include "Platform/Text/Lines.h"
#include "Platform/Text/UnderlineStyle.h"

namespace platform {

namespace {

// Stands in for an infinite width, when the caller asks for no wrapping.
constexpr double kUnlimitedWidth = 1.0e7;

Qt::Alignment qtAlignment(TextAlignment alignment, WritingDirection direction) {
    switch (alignment) {
        case TextAlignment::left:
            return Qt::AlignLeft | Qt::AlignAbsolute;
        case TextAlignment::right:
            return Qt::AlignRight | Qt::AlignAbsolute;
        case TextAlignment::center:
            return Qt::AlignHCenter;
        case TextAlignment::justified:
            return Qt::AlignJustify;
        case TextAlignment::natural:
            break;
    }
    // Natural alignment follows the writing direction: right for right-to-left paragraphs, else
    // left.
    return direction == WritingDirection::rightToLeft ? Qt::AlignRight : Qt::AlignLeft;
}

QTextOption::TabType qtTabType(TextAlignment alignment) {
    switch (alignment) {
        case TextAlignment::right:
            return QTextOption::RightTab;
        case TextAlignment::center:
            return QTextOption::CenterTab;
        default:
            // Every other alignment, natural and justified included, gives a left tab.
            return QTextOption::LeftTab;
    }
}

struct Paragraph {
    TextRange range;
    ParagraphStyle style;
    std::unique_ptr<QTextLayout> layout;
    double top = 0;
    double height = 0;
};

struct Layout {
    std::vector<Paragraph> paragraphs;
    double width = 0;
    double height = 0;
};

// `ink` colours the runs that carry no foreground colour of their own.
Layout layOut(const AttributedString& text, double width, const QColor& ink = QColor(Qt::black)) {
    Layout result;
    const bool unlimited = !std::isfinite(width);
    const double lineWidth = unlimited ? kUnlimitedWidth : width;
    const QString& string = text.string();
    double y = 0;
    qsizetype start = 0;
    // The second condition lays out one empty paragraph for empty text, so it still has one line's
    // height.
    while (start < string.size() || (start == 0 && string.isEmpty())) {
        qsizetype end = start;
        while (end < string.size() && !isNewlineScalar(string.at(end).unicode())) {
            ++end;
        }
        Paragraph paragraph;
        paragraph.range = {start, end - start};
        // Only empty text reaches here with start at the end; an empty paragraph inside the text
        // reads the style of the newline that ends it.
        if (start < string.size()) {
            if (const auto* style =
                    findAttributeOf<ParagraphStyle>(text.attributes(start), attribute::kParagraphStyle)) {
                paragraph.style = *style;
            }
        }
        const ParagraphStyle& style = paragraph.style;
        // The layout holds only the paragraph's characters, so run locations are shifted by start
        // below.
        paragraph.layout = std::make_unique<QTextLayout>(string.mid(start, end - start));
        QList<QTextLayout::FormatRange> formats;
        if (paragraph.range.length > 0) {
            text.enumerateAttributes(
                paragraph.range, [&](const AttributeDictionary& attributes, TextRange run, bool&) {
                    QTextCharFormat format = characterFormat(attributes);
                    // Runs with no colour of their own take ink, such as the pen colour when
                    // drawing, instead of the black characterFormat gives.
                    if (!findAttributeOf<QColor>(attributes, attribute::kForegroundColor)) {
                        format.setForeground(ink);
                    }
                    formats.append(
                        {static_cast<int>(run.location - start), static_cast<int>(run.length), format});
                });
            paragraph.layout->setFont(characterFormat(text.attributes(start)).font());
        } else {
            paragraph.layout->setFont(defaultTextFont().toQFont());
        }
        paragraph.layout->setFormats(formats);
        QTextOption option(qtAlignment(style.alignment, style.baseWritingDirection));
        option.setWrapMode(unlimited ? QTextOption::NoWrap : QTextOption::WordWrap);
        QList<QTextOption::Tab> tabs;
        for (const TextTab& tab : style.tabStops) {
            tabs.append(QTextOption::Tab(tab.location, qtTabType(tab.alignment)));
        }
        option.setTabs(tabs);
        if (style.defaultTabInterval > 0) {
            option.setTabStopDistance(style.defaultTabInterval);
        }
        if (style.baseWritingDirection == WritingDirection::rightToLeft) {
            option.setTextDirection(Qt::RightToLeft);
        }
        paragraph.layout->setTextOption(option);

        y += style.paragraphSpacingBefore;
        paragraph.top = y;
        paragraph.layout->beginLayout();
        bool first = true;
        for (QTextLine line = paragraph.layout->createLine(); line.isValid();
             line = paragraph.layout->createLine()) {
            const double indent = first ? style.firstLineHeadIndent : style.headIndent;
            // A positive tail indent is measured from the leading edge, a zero or negative one
            // back from the line width: width 300 and tail -20 give a right edge of 280.
            const double rightEdge = style.tailIndent > 0 ? style.tailIndent : lineWidth + style.tailIndent;
            // At least one unit wide, so large indents never give a zero or negative width.
            line.setLineWidth(std::max(1.0, rightEdge - indent));
            double height = line.height();
            if (style.lineHeightMultiple > 0) {
                height *= style.lineHeightMultiple;
            }
            if (style.minimumLineHeight > 0) {
                height = std::max(height, style.minimumLineHeight);
            }
            if (style.maximumLineHeight > 0) {
                height = std::min(height, style.maximumLineHeight);
            }
            // Extra height from the multiple or the minimum goes above the line, pushing it down
            // inside its taller box; a capped line moves up instead.
            line.setPosition(QPointF(indent, y - paragraph.top + (height - line.height())));
            // y runs across all paragraphs, while line positions are relative to paragraph.top,
            // which drawing adds back as the origin.
            y += height + style.lineSpacing;
            result.width = std::max(result.width, indent + line.naturalTextWidth());
            first = false;
        }
        paragraph.layout->endLayout();
        paragraph.height = y - paragraph.top;
        y += style.paragraphSpacing;
        result.paragraphs.push_back(std::move(paragraph));
        // A newline as the last character ends the loop here, with no empty paragraph after it.
        if (end >= string.size()) {
            break;
        }
        // The newline belongs to no paragraph's range; the next paragraph starts after it.
        start = end + 1;
    }
    result.height = y;
    return result;
}

}  // namespace

Font defaultTextFont() {
    return Font(QStringLiteral("Helvetica"), 12);
}

QTextCharFormat characterFormat(const AttributeDictionary& attributes) {
    QTextCharFormat format;
    const auto* font = findAttributeOf<Font>(attributes, attribute::kFont);
    const Font resolved = font ? *font : defaultTextFont();
    format.setFont(resolved.toQFont(), QTextCharFormat::FontPropertiesAll);
    if (const auto* color = findAttributeOf<QColor>(attributes, attribute::kForegroundColor)) {
        format.setForeground(*color);
    } else {
        format.setForeground(QColor(Qt::black));
    }
    if (const auto* color = findAttributeOf<QColor>(attributes, attribute::kBackgroundColor)) {
        format.setBackground(*color);
    }
    if (const auto* style = findAttribute(attributes, attribute::kUnderlineStyle)) {
        // A value that is neither integer nor flag counts as none.
        const qint64 value = style->integer().value_or(0);
        if (value != underline::kNone) {
            format.setFontUnderline(true);
            // The low four bits equal to kDouble draw a wave; otherwise the dot and dash bits
            // choose the line, and any other style keeps Qt's plain underline.
            if ((value & 0x0F) == underline::kDouble) {
                format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
            } else if (value & underline::kPatternDot) {
                format.setUnderlineStyle(QTextCharFormat::DotLine);
            } else if (value & (underline::kPatternDash | underline::kPatternDashDot)) {
                format.setUnderlineStyle(QTextCharFormat::DashUnderline);
            }
            if (const auto* color = findAttributeOf<QColor>(attributes, attribute::kUnderlineColor)) {
                format.setUnderlineColor(*color);
            }
        }
    }
    if (const auto* style = findAttribute(attributes, attribute::kStrikethroughStyle)) {
        format.setFontStrikeOut(style->integer().value_or(0) != underline::kNone);
    }
    if (const auto* kern = findAttribute(attributes, attribute::kKern)) {
        format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        format.setFontLetterSpacing(kern->number().value_or(0));
    }
    if (const auto* offset = findAttribute(attributes, attribute::kBaselineOffset)) {
        // Qt takes the offset as a percentage of the font height, so 3 over a font 15 high becomes
        // 20; a zero height is skipped to avoid dividing by it.
        const double fontHeight = QFontMetricsF(resolved.toQFont()).height();
        if (fontHeight > 0) {
            format.setBaselineOffset(offset->number().value_or(0) / fontHeight * 100.0);
        }
    }
    if (const auto* link = findAttribute(attributes, attribute::kLink)) {
        format.setAnchor(true);
        // A link may be a URL or a plain string; any other value still marks an anchor, with no
        // target.
        if (const auto* url = link->get<QUrl>()) {
            format.setAnchorHref(url->toString());
        } else if (const auto* href = link->get<QString>()) {
            format.setAnchorHref(*href);
        }
    }
    if (const auto* attachment = findAttributeOf<TextAttachment>(attributes, attribute::kAttachment)) {
        // Room for the attachment: the replacement character itself has no width of its own.
        format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        format.setFontLetterSpacing(attachment->bounds.width());
    }
    return format;
}

QSizeF boundingSize(const AttributedString& text, double width) {
    const Layout layout = layOut(text, width);
    return {layout.width, layout.height};
}

AttributedString elidedToWidth(const AttributedString& text, double width) {
    // Text that already fits comes back unchanged, with no ellipsis.
    if (boundingSize(text).width() <= width) {
        return text;
    }
    const QString& string = text.string();
    const auto shortened = [&](qsizetype kept) {
        // Never between the two halves of a pair, nor after a space.
        if (kept > 0 && kept < string.size() && string[kept].isLowSurrogate()) {
            --kept;
        }
        while (kept > 0 && string[kept - 1].isSpace()) {
            --kept;
        }
        AttributedString result = text.attributedSubstring({0, kept});
        // The ellipsis takes the attributes of the last kept unit, or of the first unit when
        // nothing is kept.
        result.append(QStringLiteral("\u2026"), text.attributes(std::max<qsizetype>(kept - 1, 0)));
        return result;
    };
    // The longest beginning that fits: fitting is monotonic in its length.
    qsizetype fits = 0;
    qsizetype tooLong = string.size();
    // fits is always a length taken to fit and tooLong one that does not; with 10 units it tries
    // 5, then 2 or 7, and stops when they differ by one.
    while (tooLong - fits > 1) {
        const qsizetype middle = fits + (tooLong - fits) / 2;
        if (boundingSize(shortened(middle)).width() <= width) {
            fits = middle;
        } else {
            tooLong = middle;
        }
    }
    return shortened(fits);
}

void drawAttributedString(QPainter& painter, const AttributedString& text, const QRectF& rect) {
    // Runs with no colour take the pen's colour; lines wrap at the rect's width and overflow past
    // its height is clipped.
    const Layout layout = layOut(text, rect.width(), painter.pen().color());
    // save and restore keep the added clip from outliving this call.
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    for (const Paragraph& paragraph : layout.paragraphs) {
        const QPointF origin(rect.left(), rect.top() + paragraph.top);
        paragraph.layout->draw(&painter, origin);
        for (qsizetype i = paragraph.range.location; i < paragraph.range.end(); ++i) {
            const auto* attachment =
                findAttributeOf<TextAttachment>(text.attributes(i), attribute::kAttachment);
            if (!attachment || !attachment->image) {
                continue;
            }
            const int column = static_cast<int>(i - paragraph.range.location);
            const QTextLine line = paragraph.layout->lineForTextPosition(column);
            if (!line.isValid()) {
                continue;
            }
            const double x = origin.x() + line.cursorToX(column);
            const double baseline = origin.y() + line.y() + line.ascent();
            // Bounds are relative to the baseline with y upward: y 0 puts the image's bottom on
            // the baseline, and a negative y lowers it.
            const QRectF target(x + attachment->bounds.x(),
                                baseline - attachment->bounds.y() - attachment->bounds.height(),
                                attachment->bounds.width(), attachment->bounds.height());
            painter.drawImage(target, attachment->image->pixels);
        }
    }
    painter.restore();
}

}  // namespace platform
