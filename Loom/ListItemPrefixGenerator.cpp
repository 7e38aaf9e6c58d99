/*
 * Builds every prefix in the constructor, and next() hands them out in order by advancing a
 * position.
 */
#include "Loom/ListItemPrefixGenerator.h"

namespace loom {

StaticListItemPrefixGenerator::StaticListItemPrefixGenerator(List::ListType type, int numberOfItems, int) {
    prefixes_.reserve(numberOfItems);
    for (int i = 0; i < numberOfItems; ++i) {
        // Start is widened to qint64 before i is added, so a start near the int limit cannot
        // overflow. With start 3 the prefixes are "3.", "4.", "5.".
        prefixes_.append(type.kind == List::ListType::Kind::ordered
                             ? QString::number(static_cast<qint64>(type.start) + i) + QLatin1Char('.')
                             : QStringLiteral("\u2022"));
    }
}

StaticListItemPrefixGenerator::StaticListItemPrefixGenerator(List& list)
    : StaticListItemPrefixGenerator(list.listType(), list.numberOfItems(), list.nestDepth()) {}

std::optional<QString> StaticListItemPrefixGenerator::next() {
    // Once the prefixes run out, every further call answers nothing and the position stays put.
    if (position_ >= prefixes_.size()) {
        return std::nullopt;
    }
    return prefixes_.at(position_++);
}

}  // namespace loom
