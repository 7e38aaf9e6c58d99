#include "Application/Editor/SlicedTextCopy.h"

#include <algorithm>

#include "Platform/Foundation/Dispatch.h"

namespace scrivloom {

struct SlicedTextCopy::Copy {
    unsigned long long revision = 0;
    int taken = 0;
    QString text;
    Completion completion;
};

SlicedTextCopy::SlicedTextCopy(Source source, int sliceLength)
    : source_(std::move(source)),
      sliceLength_(std::max(sliceLength, 1)),
      self_(std::make_shared<SlicedTextCopy*>(this)) {}

SlicedTextCopy::~SlicedTextCopy() = default;

void SlicedTextCopy::start(Completion completion) {
    const unsigned long long revision = source_.revision();
    if (copy_ && copy_->revision == revision) {
        copy_->completion = std::move(completion);
        return;
    }
    const int end = source_.end();
    if (end <= sliceLength_) {
        copy_.reset();
        completion(source_.text(0, end));
        return;
    }
    copy_ = std::make_shared<Copy>();
    copy_->revision = revision;
    copy_->completion = std::move(completion);
    // The slices of a note's text come to about its length in positions; a
    // line break that stands for two units makes the string grow once more.
    copy_->text.reserve(end);
    step(copy_);
}

void SlicedTextCopy::cancel() {
    copy_.reset();
}

void SlicedTextCopy::step(std::shared_ptr<Copy> copy) {
    if (source_.revision() != copy->revision) {
        copy_.reset();
        return;
    }
    const int end = source_.end();
    const int to = std::min(end, copy->taken + sliceLength_);
    copy->text += source_.text(copy->taken, to);
    copy->taken = to;
    if (to == end) {
        copy_.reset();
        copy->completion(std::move(copy->text));
        return;
    }
    platform::Dispatch::main().async(
        [weakSelf = std::weak_ptr<SlicedTextCopy*>(self_), weakCopy = std::weak_ptr<Copy>(copy)] {
            const auto self = weakSelf.lock();
            const auto copy = weakCopy.lock();
            // A copy that was abandoned or replaced meanwhile is let go.
            if (self && copy && (*self)->copy_ == copy) {
                (*self)->step(copy);
            }
        });
}

}  // namespace scrivloom
