#pragma once

#include <functional>
#include <vector>

namespace scrivloom {

// Changes of the note that wait while something covers the editor (the
// paragraph rearranging): while held, each change is kept instead of made,
// and release makes them all, in the order they came. Main thread only.
class HeldChanges {
public:
    void hold() { held_ = true; }
    bool isHeld() const { return held_; }

    // Makes `change` now, or keeps it for release while held.
    void perform(std::function<void()> change);
    // Ends the hold and makes every change that waited, oldest first. A
    // change made meanwhile that asks for another one makes it at once.
    void release();

private:
    bool held_ = false;
    std::vector<std::function<void()>> waiting_;
};

}  // namespace scrivloom
