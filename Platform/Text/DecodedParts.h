#pragma once

#include <QChar>
#include <mutex>
#include <optional>
#include <vector>

namespace platform {

// Where the parts of a text go that are decoded at once on several threads
// into one buffer, each part given room up to the next part's bound (for a
// text read from UTF-8, one unit per byte). A part that starts once every
// part before it is done (as each does when no other thread helps) is decoded
// right after them; any other at its bound, to be moved down against the part
// before it once all are done, all parts at once where they shrank little.
class DecodedParts {
public:
    // `bounds` are where the parts would be decoded if none were done yet,
    // and the end of the room; `units` has that room. Each part decodes to
    // at most the units between its bound and the next.
    DecodedParts(QChar* units, const std::vector<qsizetype>& bounds);

    // Where part `i` is to be decoded, as it starts.
    QChar* start(std::size_t i);

    // Takes the units that part `i` decoded, or nothing when it could not.
    void finish(std::size_t i, std::optional<qsizetype> decoded);

    // Once every part is done: moves the parts down into one text and
    // answers its length, or nothing when a part could not be decoded.
    std::optional<qsizetype> join();

private:
    QChar* const units_;
    const std::vector<qsizetype>& bounds_;
    std::mutex mutex_;
    std::vector<std::optional<qsizetype>> decoded_;
    std::vector<bool> inOrder_;
    // The parts before this one are done and in order, ending at end_.
    std::size_t done_ = 0;
    qsizetype end_ = 0;
};

}  // namespace platform
