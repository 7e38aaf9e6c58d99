#include "Loom/TextDocumentBridge.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <algorithm>

#include "Platform/Text/AttributeNames.h"
#include "Platform/Text/AttributedTextLayout.h"

namespace loom {

namespace {

QTextOption::TabType tabType(platform::TextAlignment alignment) {
    switch (alignment) {
        case platform::TextAlignment::right:
            return QTextOption::RightTab;
        case platform::TextAlignment::center:
            return QTextOption::CenterTab;
        default:
            return QTextOption::LeftTab;
    }
}

}  // namespace

QTextBlockFormat blockFormat(const platform::ParagraphStyle& style) {
    QTextBlockFormat format;
    format.setLeftMargin(style.headIndent);
    format.setTextIndent(style.firstLineHeadIndent - style.headIndent);
    if (style.tailIndent < 0) {
        format.setRightMargin(-style.tailIndent);
    }
    format.setTopMargin(style.paragraphSpacingBefore);
    format.setBottomMargin(style.paragraphSpacing);
    if (style.lineSpacing > 0) {
        format.setLineHeight(style.lineSpacing, QTextBlockFormat::LineDistanceHeight);
    }
    // A stop is placed from the paragraph's leading edge, but Qt measures it
    // from where the first line starts, already past the first-line indent.
    QList<QTextOption::Tab> tabs;
    for (const platform::TextTab& tab : style.tabStops) {
        tabs.append(QTextOption::Tab(tab.location - style.firstLineHeadIndent, tabType(tab.alignment)));
    }
    format.setTabPositions(tabs);
    return format;
}

void fillDocument(QTextDocument& document, const platform::AttributedString& text) {
    document.clear();
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (const platform::AttributedString::Run& run : text.runs()) {
        cursor.insertText(text.string().mid(run.range.location, run.range.length),
                          platform::characterFormat(run.attributes));
    }
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const qsizetype start = block.position();
        const platform::ParagraphStyle* style =
            start < text.length() ? platform::findAttributeOf<platform::ParagraphStyle>(
                                        text.attributes(start), platform::attribute::kParagraphStyle)
                                  : nullptr;
        QTextCursor blockCursor(block);
        blockCursor.setBlockFormat(blockFormat(style ? *style : platform::ParagraphStyle()));
    }
    cursor.endEditBlock();
}

std::vector<LineFragment> lineFragments(QTextDocument& document) {
    std::vector<LineFragment> fragments;
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    const double margin = document.documentMargin();
    const double width = document.textWidth() > 0 ? document.textWidth() : document.size().width();
    // Decorations drawn line by line (quote stripes) must join, so each line
    // reaches down to where the next one's rectangle starts: the line spacing
    // and the space between blocks belong to the lines around them. A block's
    // first line starts its top margin above its glyphs; Qt collapses the
    // margins between blocks, so the line before keeps what is left of the gap.
    double previousBottom = margin;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* textLayout = block.layout();
        if (textLayout == nullptr) {
            continue;
        }
        const QRectF blockRect = layout->blockBoundingRect(block);
        const QPointF position = blockRect.topLeft();
        const bool hasSeparator = block.next().isValid();
        for (int i = 0; i < textLayout->lineCount(); ++i) {
            const QTextLine line = textLayout->lineAt(i);
            const double top = position.y() + line.y();
            const double lineTop =
                i == 0 ? std::max(previousBottom, top - block.blockFormat().topMargin()) : top;
            if (!fragments.empty()) {
                fragments.back().lineRect.setBottom(lineTop);
            }
            LineFragment fragment;
            fragment.lineRect = QRectF(0, lineTop, width, top + line.height() - lineTop);
            fragment.usedRect =
                QRectF(position.x() + line.x() - margin, top, line.naturalTextWidth(), line.height());
            fragment.padding = margin;
            const bool lastLine = i == textLayout->lineCount() - 1;
            fragment.characters = {block.position() + line.textStart(),
                                   line.textLength() + (lastLine && hasSeparator ? 1 : 0)};
            fragments.push_back(fragment);
            previousBottom = top + line.height();
        }
    }
    // The last line keeps the line spacing Qt lays out after it.
    if (!fragments.empty()) {
        QRectF& last = fragments.back().lineRect;
        last.setBottom(std::max(last.bottom(), layout->documentSize().height() - margin));
    }
    return fragments;
}

}  // namespace loom
