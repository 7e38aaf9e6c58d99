/*
 * Appends a tab and sets its stop from the text before it in the same paragraph. Tab::append finds
 * the paragraph start by scanning back for a newline and takes the paragraph style in force at the
 * tab. It numbers the tab among the paragraph's tabs and measures the paragraph's text up to the
 * tab. The stop, at that width plus the amount, is written into the style, which is then laid over
 * the whole paragraph so far.
 */
#include "Damask/Tab.h"

#include <QtGlobal>

#include "Damask/TextMeasurer.h"
#include "Platform/Text/CharacterSet.h"

namespace damask {

namespace attribute = platform::attribute;
using platform::ParagraphStyle;
using platform::TextRange;

namespace {

// Gives the index just after the last newline before `end`, or 0: in "ab\ncd\t" with end 6 the
// newline at 2 gives 3.
qsizetype paragraphStart(const QString& text, qsizetype end) {
    const platform::CharacterSet& newlines = platform::CharacterSet::newlines();
    for (qsizetype i = end - 1; i >= 0; --i) {
        if (newlines.contains(text.at(i).unicode())) {
            return i + 1;
        }
    }
    return 0;
}

// The paragraph style in force at `from`, looking back run by run to the paragraph start.
ParagraphStyle paragraphStyleAt(const platform::AttributedString& text, qsizetype from, qsizetype start) {
    // The first run found, walking backwards, that holds a paragraph style gives the result. A
    // paragraph-style entry holding anything else stops the program.
    qsizetype index = from;
    while (index >= start) {
        TextRange run;
        const auto& attributes = text.attributes(index, &run);
        if (const platform::AttributeValue* value =
                platform::findAttribute(attributes, attribute::kParagraphStyle)) {
            if (const auto* style = value->get<ParagraphStyle>()) {
                return *style;
            }
            qFatal("Non paragraphStyle held in NSParagraphStyleAttributeName.");
        }
        index = run.location - 1;
    }
    return ParagraphStyle();
}

}  // namespace

void Tab::append(platform::AttributedString& target, const StringStyle& baseStyle, bool) const {
    const qsizetype tabIndex = target.length();
    target.append(QStringLiteral("\t"), baseStyle.attributeDictionary());
    const QString& text = target.string();
    const qsizetype end = tabIndex + 1;
    const qsizetype start = paragraphStart(text, end);
    ParagraphStyle style = paragraphStyleAt(target, tabIndex, start);

    // The tab just appended sits at end - 1, so it is the last one counted. In "a\tb\t" the new
    // tab at 3 is tab number 1 and sets stop 1.
    std::size_t tabNumber = 0;
    for (qsizetype position = text.indexOf(u'\t', start); position >= 0 && position < end;
         position = text.indexOf(u'\t', position + 1), ++tabNumber) {
        if (position != tabIndex) {
            continue;
        }
        const double width =
            TextMeasurer::shared()->width(target.attributedSubstring({start, position - start}));
        const platform::TextTab stop{platform::TextAlignment::natural, width + amount_};
        // A paragraph with fewer stops than tabs gets the new stop added at the end.
        if (tabNumber < style.tabStops.size()) {
            style.tabStops[tabNumber] = stop;
        } else {
            style.tabStops.push_back(stop);
        }
        if (kind_ == Kind::headIndent) {
            style.headIndent = width + amount_;
        }
    }
    // One style over the whole paragraph so far replaces the paragraph styles of every run in that
    // range.
    target.addAttribute(attribute::kParagraphStyle, style, {start, end - start});
}

}  // namespace damask
