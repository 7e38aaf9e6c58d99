/*
 * Gathers the parts of one buffer that are decoded concurrently into a single run of units. A part
 * that starts once every earlier part is done writes straight after them. Any other part writes at
 * its own bound, and join moves those parts down and adds up the lengths.
 */
#include "Application/Editor/DecodedParts.h"

#include <cstring>

namespace scrivloom {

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
    // Advances only over finished parts that were written in place. A part written at its bound
    // stops done_ there for good.
    while (done_ < decoded_.size() && inOrder_[done_] && decoded_[done_]) {
        end_ += *decoded_[done_];
        ++done_;
    }
}

std::optional<qsizetype> DecodedParts::join() {
    qsizetype used = 0;
    for (std::size_t i = 0; i < decoded_.size(); ++i) {
        if (!decoded_[i]) {
            return std::nullopt;
        }
        if (!inOrder_[i]) {
            // memmove because the part moves down into a range that may overlap its own.
            std::memmove(units_ + used, units_ + bounds_[i], std::size_t(*decoded_[i]) * sizeof(QChar));
        }
        used += *decoded_[i];
    }
    return used;
}

}  // namespace scrivloom
