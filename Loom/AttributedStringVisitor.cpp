/*
 * Turns a parsed Markdown tree into one attributed string, bottom up. Each visit method receives
 * its children's rendered text, joins it, adds the characters its node kind needs, and hands the
 * result to the styler before returning it to the parent. Block separators are appended before
 * styling so they take the block's attributes. List prefixes come from a stack of generators:
 * enter pushes one when a list is entered, and visitList pops it after the list's items are done,
 * so an item always draws from its innermost list. Literal nodes without a literal render as
 * nothing and are never styled.
 */
#include "Loom/AttributedStringVisitor.h"

#include "Platform/Text/Lines.h"

namespace loom {

namespace {

using platform::AttributedString;

const QString kParagraphSeparator = QStringLiteral("\u2029");
const QString kLineSeparator = QStringLiteral("\u2028");
const QString kBullet = QStringLiteral("\u2022");

// A single child is moved out rather than copied into a fresh string; with no children the result
// is empty. The vector is taken by reference because the one-child case empties it.
AttributedString joined(std::vector<AttributedString>& children) {
    if (children.size() == 1) {
        return std::move(children.front());
    }
    AttributedString text;
    for (const AttributedString& child : children) {
        text.append(child);
    }
    return text;
}

// Ends a block with U+2029 when a sibling follows it, before the block is
// styled, so that the separator gets what the block's styler adds over it.
void separateFromSuccessor(AttributedString& text, const BaseNode& node) {
    if (node.hasNextSibling()) {
        text.append(kParagraphSeparator);
    }
}

// An inline node whose text is its literal; nothing (and no styling) without one.
template <class Style>
AttributedString literalText(const LiteralNode& node, Style style) {
    if (!node.literal()) {
        return {};
    }
    AttributedString text(*node.literal());
    style(text);
    return text;
}

// A code or HTML block: its literal as one paragraph, then the separator;
// nothing (and no styling) without a literal.
template <class Style>
AttributedString blockLiteralText(const LiteralNode& node, Style style) {
    if (!node.literal()) {
        return {};
    }
    AttributedString text(normalisedBlockLiteral(*node.literal()));
    separateFromSuccessor(text, node);
    style(text);
    return text;
}

}  // namespace

// Trims newline units from both ends, then turns each remaining one into U+2028, so the block
// stays one paragraph. For example, newline, newline, a, newline, b, newline gives a, U+2028, b. A
// literal made only of newlines becomes empty.
QString normalisedBlockLiteral(const QString& literal) {
    qsizetype start = 0;
    qsizetype end = literal.size();
    while (start < end && platform::isNewlineScalar(literal.at(start).unicode())) {
        ++start;
    }
    while (end > start && platform::isNewlineScalar(literal.at(end - 1).unicode())) {
        --end;
    }
    QString result = literal.mid(start, end - start);
    for (QChar& unit : result) {
        if (platform::isNewlineScalar(unit.unicode())) {
            unit = QChar(0x2028);
        }
    }
    return result;
}

AttributedStringVisitor::PrefixGeneratorBuilder AttributedStringVisitor::defaultPrefixGeneratorBuilder() {
    // Each list gets its own new generator object.
    return [](List& list) { return std::make_unique<StaticListItemPrefixGenerator>(list); };
}

AttributedStringVisitor::AttributedStringVisitor(std::shared_ptr<Styler> styler, LoomOptions options,
                                                 PrefixGeneratorBuilder listPrefixGeneratorBuilder)
    : styler_(std::move(styler)),
      options_(options),
      listPrefixGeneratorBuilder_(std::move(listPrefixGeneratorBuilder)) {}

void AttributedStringVisitor::enter(BaseNode& node) {
    // A list's generator is on the stack while its items are walked; nested
    // lists push their own on top.
    if (node.type() == NodeType::list) {
        // Only lists push, and every other node type leaves the stack alone; the pop in visitList
        // relies on that pairing.
        listPrefixGenerators_.push_back(listPrefixGeneratorBuilder_(static_cast<List&>(node)));
    }
}

AttributedString AttributedStringVisitor::visitDocument(Document&, Results children) {
    AttributedString text = joined(children);
    // The document adds no separator of its own; its children already carry theirs.
    styler_->styleDocument(text);
    return text;
}

AttributedString AttributedStringVisitor::visitBlockQuote(BlockQuote& node, Results children) {
    AttributedString text = joined(children);
    separateFromSuccessor(text, node);
    styler_->styleBlockQuote(text, node.nestDepth());
    return text;
}

AttributedString AttributedStringVisitor::visitList(List& node, Results children) {
    AttributedString text = joined(children);
    separateFromSuccessor(text, node);
    styler_->styleList(text, node.nestDepth());
    // Pops only after the items have been visited, pairing with the push in enter. All the items'
    // prefixes were drawn while this list's generator was on top.
    listPrefixGenerators_.pop_back();
    return text;
}

AttributedString AttributedStringVisitor::visitItem(Item& node, Results children) {
    AttributedString text = joined(children);
    std::optional<QString> prefix;
    // With no open list, or when the generator returns nothing, the item falls back to a bullet.
    if (!listPrefixGenerators_.empty()) {
        prefix = listPrefixGenerators_.back()->next();
    }
    const QString prefixString = prefix.value_or(kBullet);
    // The prefix and a tab are styled on their own and inserted at the start, and only then is the
    // whole item styled, so styleItem sees prefix, tab and content together. styleItem is told the
    // prefix length without the tab: 2 for the prefix 1., whose inserted text is three units.
    AttributedString prefixText(prefixString + QLatin1Char('\t'));
    styler_->styleListItemPrefix(prefixText);
    text.insert(prefixText, 0);
    separateFromSuccessor(text, node);
    styler_->styleItem(text, static_cast<int>(prefixString.size()));
    return text;
}

AttributedString AttributedStringVisitor::visitCodeBlock(CodeBlock& node, Results) {
    return blockLiteralText(node,
                            [&](AttributedString& text) { styler_->styleCodeBlock(text, node.fenceInfo()); });
}

AttributedString AttributedStringVisitor::visitHtmlBlock(HtmlBlock& node, Results) {
    return blockLiteralText(node, [&](AttributedString& text) { styler_->styleHtmlBlock(text); });
}

// Custom blocks render their literal unchanged and, unlike code and HTML blocks, get no separator.
AttributedString AttributedStringVisitor::visitCustomBlock(CustomBlock& node, Results) {
    return literalText(node, [&](AttributedString& text) { styler_->styleCustomBlock(text); });
}

AttributedString AttributedStringVisitor::visitParagraph(Paragraph& node, Results children) {
    AttributedString text = joined(children);
    separateFromSuccessor(text, node);
    styler_->styleParagraph(text);
    return text;
}

AttributedString AttributedStringVisitor::visitHeading(Heading& node, Results children) {
    AttributedString text = joined(children);
    separateFromSuccessor(text, node);
    styler_->styleHeading(text, node.headingLevel());
    return text;
}

AttributedString AttributedStringVisitor::visitThematicBreak(ThematicBreak&, Results) {
    // A zero-width space and a line feed, with no U+2029 even when a sibling follows.
    AttributedString text(QStringLiteral("\u200B\n"));
    styler_->styleThematicBreak(text);
    return text;
}

AttributedString AttributedStringVisitor::visitText(Text& node, Results) {
    return literalText(node, [&](AttributedString& text) { styler_->styleText(text); });
}

AttributedString AttributedStringVisitor::visitSoftBreak(SoftBreak&, Results) {
    // A soft break keeps words apart as a plain space, unless the hard-breaks option turns each
    // one into a line separator.
    AttributedString text(options_.contains(LoomOptions::hardLineBreaks) ? kLineSeparator
                                                                         : QStringLiteral(" "));
    styler_->styleSoftBreak(text);
    return text;
}

AttributedString AttributedStringVisitor::visitLineBreak(LineBreak&, Results) {
    AttributedString text(kLineSeparator);
    styler_->styleLineBreak(text);
    return text;
}

AttributedString AttributedStringVisitor::visitCode(Code& node, Results) {
    return literalText(node, [&](AttributedString& text) { styler_->styleCode(text); });
}

AttributedString AttributedStringVisitor::visitHtmlInline(HtmlInline& node, Results) {
    return literalText(node, [&](AttributedString& text) { styler_->styleHtmlInline(text); });
}

AttributedString AttributedStringVisitor::visitCustomInline(CustomInline& node, Results) {
    return literalText(node, [&](AttributedString& text) { styler_->styleCustomInline(text); });
}

AttributedString AttributedStringVisitor::visitEmphasis(Emphasis&, Results children) {
    AttributedString text = joined(children);
    styler_->styleEmphasis(text);
    return text;
}

AttributedString AttributedStringVisitor::visitStrong(Strong&, Results children) {
    AttributedString text = joined(children);
    styler_->styleStrong(text);
    return text;
}

AttributedString AttributedStringVisitor::visitLink(Link& node, Results children) {
    AttributedString text = joined(children);
    // The title and URL are passed through; the link text itself gets no added characters.
    styler_->styleLink(text, node.title(), node.url());
    return text;
}

AttributedString AttributedStringVisitor::visitImage(Image& node, Results children) {
    AttributedString text = joined(children);
    styler_->styleImage(text, node.title(), node.url());
    return text;
}

}  // namespace loom
