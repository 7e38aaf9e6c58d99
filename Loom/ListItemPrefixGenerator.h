#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "Loom/Nodes.h"

namespace loom {

// The source of the prefixes of one list's items, asked once per item.
class ListItemPrefixGenerator {
public:
    virtual ~ListItemPrefixGenerator() = default;
    // The next item's prefix; nothing once the list's items are used up.
    virtual std::optional<QString> next() = 0;
};

// Every prefix made up front: "s.", "s+1.", … for an ordered list starting at
// s (no padding), U+2022 for each item of a bullet list. The nesting depth is
// accepted and not used.
class StaticListItemPrefixGenerator : public ListItemPrefixGenerator {
public:
    StaticListItemPrefixGenerator(List::ListType type, int numberOfItems, int nestDepth);
    // From a list node: its type, number of items and nesting depth.
    explicit StaticListItemPrefixGenerator(List& list);

    std::optional<QString> next() override;

private:
    QStringList prefixes_;
    qsizetype position_ = 0;
};

}  // namespace loom
