#include "Platform/Text/DecodedParts.h"

#include <algorithm>
#include <cstring>

#include "Platform/Foundation/ConcurrentPerform.h"

namespace platform {

DecodedParts::DecodedParts(QChar* units, const std::vector<qsizetype>& bounds)
    : units_(units), bounds_(bounds), decoded_(bounds.size() - 1), inOrder_(bounds.size() - 1, false) {}

QChar* DecodedParts::start(std::size_t i) {
    const std::lock_guard lock(mutex_);
    inOrder_[i] = done_ == i;
    return units_ + (inOrder_[i] ? end_ : bounds_[i]);
}

void DecodedParts::finish(std::size_t i, std::optional<qsizetype> decoded) {
    const std::lock_guard lock(mutex_);
    decoded_[i] = decoded;
    while (done_ < decoded_.size() && inOrder_[done_] && decoded_[done_]) {
        end_ += *decoded_[done_];
        ++done_;
    }
}

std::optional<qsizetype> DecodedParts::join() {
    const std::size_t parts = decoded_.size();
    // Where each part is now and where it goes.
    std::vector<qsizetype> from(parts);
    std::vector<qsizetype> to(parts + 1, 0);
    for (std::size_t i = 0; i < parts; ++i) {
        if (!decoded_[i]) {
            return std::nullopt;
        }
        from[i] = inOrder_[i] ? to[i] : bounds_[i];
        to[i + 1] = to[i] + *decoded_[i];
    }
    // Parts move down by as much as the parts before them shrank, so the
    // parts in place (all of them in a text of ASCII) come first.
    std::size_t first = 0;
    while (first < parts && from[first] == to[first]) {
        ++first;
    }
    // A part moves down by as much as the parts before it shrank, so its new
    // place begins on the last units of the part before it, as many as that
    // one moves by: those first units (its head) wait aside while every part
    // moves the rest of itself at once, and go to their place after.
    std::vector<qsizetype> head(parts, 0);
    qsizetype waiting = 0;
    for (std::size_t i = std::max<std::size_t>(first, 1); i < parts; ++i) {
        head[i] = std::min(*decoded_[i], from[i - 1] - to[i - 1]);
        waiting += head[i];
    }
    if (waiting > to[parts] / 8) {
        // Texts that shrink a lot (three bytes to a unit) would keep most of
        // each part aside: they are moved one part after another.
        for (std::size_t i = first; i < parts; ++i) {
            std::memmove(units_ + to[i], units_ + from[i], std::size_t(*decoded_[i]) * sizeof(QChar));
        }
        return to[parts];
    }
    std::vector<std::vector<QChar>> heads(parts);
    Dispatch::concurrentPerform(parts - first, [&](std::size_t k) {
        const std::size_t i = first + k;
        heads[i].assign(units_ + from[i], units_ + from[i] + head[i]);
        std::memmove(units_ + to[i] + head[i], units_ + from[i] + head[i],
                     std::size_t(*decoded_[i] - head[i]) * sizeof(QChar));
    });
    for (std::size_t i = first; i < parts; ++i) {
        std::copy(heads[i].begin(), heads[i].end(), units_ + to[i]);
    }
    return to[parts];
}

}  // namespace platform
