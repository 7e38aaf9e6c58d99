#pragma once

#include <QString>
#include <optional>

#include "Loom/BaseNode.h"

namespace loom {

// The node classes of the syntax tree, one per cmark node type. Properties
// are read from cmark on first use and kept; an empty or missing text is
// absent. description() gives the debug outline's text for the node.

class BlockQuote : public BaseNode {
public:
    using BaseNode::BaseNode;
    QString description() const override;
};

class List : public BaseNode {
public:
    // Ordered lists carry the number of their first item.
    struct ListType {
        enum class Kind { ordered, bullet };
        Kind kind = Kind::bullet;
        int start = 0;

        static ListType ordered(int start) { return {Kind::ordered, start}; }
        static ListType bullet() { return {Kind::bullet, 0}; }
        // "Bullet", or "Ordered (start: N)".
        QString description() const;
        bool operator==(const ListType&) const = default;
    };

    using BaseNode::BaseNode;

    // Ordered when cmark says so, bullet for anything else.
    ListType listType() const;
    // The number of the list's items.
    int numberOfItems();
    // True when cmark found no blank lines between the items.
    bool isTight() const;

    // A caller may set these; the kept value changes, the cmark node does not.
    void setListType(ListType type) { listType_ = type; }
    void setNumberOfItems(int count) { numberOfItems_ = count; }
    void setIsTight(bool tight) { isTight_ = tight; }

    QString description() const override;

private:
    mutable std::optional<ListType> listType_;
    std::optional<int> numberOfItems_;
    mutable std::optional<bool> isTight_;
};

class Item : public BaseNode {
public:
    using BaseNode::BaseNode;
    QString description() const override;
};

// A node whose content is cmark's literal text.
class LiteralNode : public BaseNode {
public:
    using BaseNode::BaseNode;
    const std::optional<QString>& literal() const;

private:
    mutable std::optional<std::optional<QString>> literal_;
};

class CodeBlock : public LiteralNode {
public:
    using LiteralNode::LiteralNode;
    const std::optional<QString>& fenceInfo() const;
    QString description() const override;

private:
    mutable std::optional<std::optional<QString>> fenceInfo_;
};

class HtmlBlock : public LiteralNode {
public:
    using LiteralNode::LiteralNode;
    QString description() const override;
};

class CustomBlock : public LiteralNode {
public:
    using LiteralNode::LiteralNode;
    QString description() const override;
};

class Paragraph : public BaseNode {
public:
    using BaseNode::BaseNode;
    QString description() const override;
};

class Heading : public BaseNode {
public:
    using BaseNode::BaseNode;
    int headingLevel() const;
    QString description() const override;

private:
    mutable std::optional<int> headingLevel_;
};

class ThematicBreak : public BaseNode {
public:
    using BaseNode::BaseNode;
    QString description() const override;
};

class Text : public LiteralNode {
public:
    using LiteralNode::LiteralNode;
    QString description() const override;
};

class SoftBreak : public BaseNode {
public:
    using BaseNode::BaseNode;
    QString description() const override;
};

class LineBreak : public BaseNode {
public:
    using BaseNode::BaseNode;
    QString description() const override;
};

class Code : public LiteralNode {
public:
    using LiteralNode::LiteralNode;
    QString description() const override;
};

class HtmlInline : public LiteralNode {
public:
    using LiteralNode::LiteralNode;
    QString description() const override;
};

class CustomInline : public LiteralNode {
public:
    using LiteralNode::LiteralNode;
    QString description() const override;
};

class Emphasis : public BaseNode {
public:
    using BaseNode::BaseNode;
    QString description() const override;
};

class Strong : public BaseNode {
public:
    using BaseNode::BaseNode;
    QString description() const override;
};

// A node with a destination and a title: links and images.
class DestinationNode : public BaseNode {
public:
    using BaseNode::BaseNode;
    const std::optional<QString>& title() const;
    const std::optional<QString>& url() const;

protected:
    // "<kind> - title: T, url: U)".
    QString describeAs(const QString& kind) const;

private:
    mutable std::optional<std::optional<QString>> title_;
    mutable std::optional<std::optional<QString>> url_;
};

class Link : public DestinationNode {
public:
    using DestinationNode::DestinationNode;
    QString description() const override;
};

class Image : public DestinationNode {
public:
    using DestinationNode::DestinationNode;
    QString description() const override;
};

}  // namespace loom
