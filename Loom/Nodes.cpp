/*
 * Implements the node classes' property getters and their debug descriptions. Each getter reads
 * its value once, from the wrapped cmark node through cmarkNode() or, for the item count, from
 * children(). It then keeps that value in an optional, so later calls, including those made by
 * description(), reuse it. The List setters fill the same caches, so a set value takes the place
 * of cmark's. Text properties use a nested optional: the outer level records whether cmark has
 * been read, the inner one whether a text was present.
 */
#include "Loom/Nodes.h"

#include <cmark.h>

namespace loom {

namespace {

// The literal with each line feed written as backslash and n.
QString escaped(const std::optional<QString>& text) {
    // Escaping after describe() keeps a multi-line literal on one line of the outline: a literal
    // a, line feed, b becomes the four characters a, backslash, n, b.
    QString result = describe(text);
    result.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return result;
}

// Fills the cache from text on the first call only and ignores text once the cache is set. Returns
// a reference into the cache, which lives as long as the owning node.
const std::optional<QString>& lazyText(std::optional<std::optional<QString>>& cache, const char* text) {
    if (!cache) {
        cache = optionalText(text);
    }
    return *cache;
}

}  // namespace

QString BlockQuote::description() const {
    return QStringLiteral("Block Quote");
}

QString List::ListType::description() const {
    if (kind == Kind::ordered) {
        return QStringLiteral("Ordered (start: %1)").arg(start);
    }
    return QStringLiteral("Bullet");
}

// cmark is asked only while the cache is empty, and setListType() fills the same cache. Example:
// an ordered list starting at 3 caches ListType::ordered(3), described as "Ordered (start: 3)".
List::ListType List::listType() const {
    if (!listType_) {
        listType_ = cmark_node_get_list_type(cmarkNode()) == CMARK_ORDERED_LIST
                        ? ListType::ordered(cmark_node_get_list_start(cmarkNode()))
                        : ListType::bullet();
    }
    return *listType_;
}

// Not const because numberOfItems_ is not mutable. The count is the size of children() at the
// first call; children added later are not counted unless setNumberOfItems() is called.
int List::numberOfItems() {
    if (!numberOfItems_) {
        numberOfItems_ = static_cast<int>(children().size());
    }
    return *numberOfItems_;
}

bool List::isTight() const {
    if (!isTight_) {
        // cmark reports tightness as an int; only 1 counts as tight.
        isTight_ = cmark_node_get_list_tight(cmarkNode()) == 1;
    }
    return *isTight_;
}

// Example: a loose bullet list gives "List - type: Bullet, isTight: false".
QString List::description() const {
    return QStringLiteral("List - type: ") + listType().description() + QStringLiteral(", isTight: ") +
           (isTight() ? QStringLiteral("true") : QStringLiteral("false"));
}

QString Item::description() const {
    return QStringLiteral("Item");
}

const std::optional<QString>& LiteralNode::literal() const {
    // The ternary is evaluated before lazyText runs, so once literal_ holds a value nullptr is
    // passed and cmark's getter is not called again; fenceInfo(), title() and url() work the same
    // way.
    return lazyText(literal_, literal_ ? nullptr : cmark_node_get_literal(cmarkNode()));
}

const std::optional<QString>& CodeBlock::fenceInfo() const {
    return lazyText(fenceInfo_, fenceInfo_ ? nullptr : cmark_node_get_fence_info(cmarkNode()));
}

QString CodeBlock::description() const {
    return QStringLiteral("Code Block - fenceInfo: ") + describe(fenceInfo()) +
           QStringLiteral(", content: ") + escaped(literal());
}

QString HtmlBlock::description() const {
    return QStringLiteral("Html Block - content: ") + escaped(literal());
}

QString CustomBlock::description() const {
    return QStringLiteral("Custom Block - ") + describe(literal());
}

QString Paragraph::description() const {
    return QStringLiteral("Paragraph");
}

int Heading::headingLevel() const {
    if (!headingLevel_) {
        headingLevel_ = cmark_node_get_heading_level(cmarkNode());
    }
    return *headingLevel_;
}

// Example: a level 2 heading gives "Heading - L2".
QString Heading::description() const {
    return QStringLiteral("Heading - L%1").arg(headingLevel());
}

QString ThematicBreak::description() const {
    return QStringLiteral("Thematic Break");
}

QString Text::description() const {
    return QStringLiteral("Text - ") + describe(literal());
}

QString SoftBreak::description() const {
    return QStringLiteral("Soft Break");
}

QString LineBreak::description() const {
    return QStringLiteral("Line Break");
}

QString Code::description() const {
    return QStringLiteral("Code - ") + describe(literal());
}

QString HtmlInline::description() const {
    return QStringLiteral("Html Inline - ") + describe(literal());
}

QString CustomInline::description() const {
    return QStringLiteral("Custom Inline - ") + describe(literal());
}

QString Emphasis::description() const {
    return QStringLiteral("Emphasis");
}

QString Strong::description() const {
    return QStringLiteral("Strong");
}

const std::optional<QString>& DestinationNode::title() const {
    return lazyText(title_, title_ ? nullptr : cmark_node_get_title(cmarkNode()));
}

const std::optional<QString>& DestinationNode::url() const {
    return lazyText(url_, url_ ? nullptr : cmark_node_get_url(cmarkNode()));
}

QString DestinationNode::describeAs(const QString& kind) const {
    return kind + QStringLiteral(" - title: ") + describe(title()) + QStringLiteral(", url: ") +
           describe(url()) + QLatin1Char(')');
}

QString Link::description() const {
    return describeAs(QStringLiteral("Link"));
}

QString Image::description() const {
    return describeAs(QStringLiteral("Image"));
}

}  // namespace loom
