/*
 * Makes note changes at once, or queues them while held and makes them in arrival order on
 * release.
 */
#include "Application/Editor/HeldChanges.h"

#include <utility>

namespace scrivloom {

void HeldChanges::perform(std::function<void()> change) {
    if (held_) {
        waiting_.push_back(std::move(change));
    } else {
        change();
    }
}

void HeldChanges::release() {
    held_ = false;
    // The queue is swapped out before it runs, so a change that calls perform during release runs
    // at once rather than joining the list being walked.
    std::vector<std::function<void()>> waiting = std::exchange(waiting_, {});
    for (const std::function<void()>& change : waiting) {
        change();
    }
}

}  // namespace scrivloom
