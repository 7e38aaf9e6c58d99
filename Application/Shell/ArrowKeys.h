#pragma once

#include <functional>

class QKeyEvent;

namespace scrivloom {

// The closures a list view hands its arrow and Return keys to, and whether
// the last Up arrow was pressed on the first row. Each closure runs before
// the view's own handling of the key, which still follows (the selection
// moves, Return keeps its usual effect).
struct ArrowKeys {
    std::function<void()> up;
    std::function<void()> down;
    std::function<void()> left;
    std::function<void()> right;
    std::function<void()> carriageReturn;
    // Set at each Up arrow: whether the selected row was row 0 then.
    bool onTopRow = false;

    // Calls the closure of `event`'s key, if it is one of the five;
    // `selectedRow` is the view's selected row (-1: none).
    void dispatch(const QKeyEvent& event, int selectedRow);
};

}  // namespace scrivloom
