#pragma once

#include <vector>

class QTextBlock;
class QTextDocument;

namespace scrivloom {

// Which blocks of the document shown keep their shaped text. A layout
// shapes its text again on every draw unless it keeps the shapes, which
// costs memory: only the long blocks in view keep them, and a block that
// left the view lets them go (it is laid out again, without keeping them,
// when it is next needed). Main thread only.
class KeptShapes {
public:
    // Blocks at least this long keep their shaped text while they are shown.
    static constexpr int kKeptFromLength = 256;

    // The blocks from `first` to `last` of `document` are shown now (none,
    // with invalid blocks: another document is about to be shown).
    void shown(const QTextDocument* document, const QTextBlock& first, const QTextBlock& last);

private:
    // The numbers of the blocks whose layouts keep their shapes.
    std::vector<int> blocks_;
};

}  // namespace scrivloom
