#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace scrivloom {

// Takes a long text out of the note's document a slice at a time, one slice
// per turn of the main queue, so that the window answers keys and draws
// between the slices instead of waiting for a copy of the whole note (a
// tenth of a second and more on a note of megabytes). Every slice is taken
// at the revision the copy began with: a change of the text before the copy
// is whole abandons it, and its completion is never called. Main thread
// only; a copy goes on only while the main queue is drained (the
// application's event loop drains it).
class SlicedTextCopy {
public:
    // The text to copy, in document positions: where it ends, a number that
    // moves on with every change of it, and its text between two positions.
    struct Source {
        std::function<int()> end;
        std::function<unsigned long long()> revision;
        std::function<QString(int from, int to)> text;
    };
    // Document positions taken per turn: a few milliseconds of copying.
    static constexpr int kSliceLength = 1 << 19;
    using Completion = std::function<void(QString text)>;

    // `source` is called only on the main thread, while this object lives;
    // `sliceLength` positions are taken per turn.
    explicit SlicedTextCopy(Source source, int sliceLength = kSliceLength);
    // Abandons a copy under way.
    ~SlicedTextCopy();
    SlicedTextCopy(const SlicedTextCopy&) = delete;
    SlicedTextCopy& operator=(const SlicedTextCopy&) = delete;

    // Copies the whole text and hands it to `completion`: at once when it
    // is no longer than a slice, else once the last slice is taken. A copy
    // under way of the same revision goes on and hands its text to
    // `completion` instead; one of an older revision is abandoned.
    void start(Completion completion);
    // Abandons the copy under way, if any.
    void cancel();
    bool isCopying() const { return copy_ != nullptr; }

private:
    struct Copy;
    // Takes the next slice of `copy`, which must be the one under way.
    void step(std::shared_ptr<Copy> copy);

    Source source_;
    int sliceLength_;
    std::shared_ptr<Copy> copy_;
    // Lets the turns posted for a copy find out that this object is gone.
    std::shared_ptr<SlicedTextCopy*> self_;
};

}  // namespace scrivloom
