/*
 * Switches layout caching on for the long blocks now shown, and off, dropping the layout, for
 * blocks the previous call listed that are no longer among them; the list is then replaced by the
 * new one.
 */
#include "Application/Editor/KeptShapes.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

namespace scrivloom {

void KeptShapes::shown(const QTextDocument* document, const QTextBlock& first, const QTextBlock& last) {
    std::vector<int> kept;
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        // length() counts the block's separator, so a 256-character block (length 257) keeps its
        // shapes and a 255-character one does not.
        if (block.length() > kKeptFromLength) {
            block.layout()->setCacheEnabled(true);
            kept.push_back(block.blockNumber());
        }
        if (block == last) {
            break;
        }
    }
    for (const int number : blocks_) {
        const QTextBlock block = document->findBlockByNumber(number);
        if (block.isValid() && std::find(kept.begin(), kept.end(), number) == kept.end() &&
            block.layout()->cacheEnabled()) {
            block.layout()->setCacheEnabled(false);
            block.layout()->clearLayout();
        }
    }
    blocks_ = std::move(kept);
}

}  // namespace scrivloom
