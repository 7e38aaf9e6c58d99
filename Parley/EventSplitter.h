#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace parley {

// Cuts a streamed answer body into event texts. An event is the text after a
// "data:" up to the next "data:" or the end of its blank line ("\n\n"), whichever
// comes first; the text before the first "data:" and a tail without either end are
// events too. Pieces are buffered, so an event, or a multi-byte character, split
// between two network reads is handed on whole, and the result never depends on
// where the reads were cut. Each event is trimmed of whitespace and newlines;
// events that are empty after trimming are dropped.
class EventSplitter {
public:
    struct Sink {
        // One trimmed, non-empty event text.
        std::function<void(std::string_view event)> onEvent;
        // One event whose bytes are not UTF-8.
        std::function<void()> onUnreadable;
    };

    explicit EventSplitter(Sink sink) : sink_(std::move(sink)) {}

    // Adds a piece of the body and hands on every event it completes.
    void append(std::span<const std::uint8_t> piece);
    // Hands on what is left once the body has ended.
    void finish();

private:
    void emit(std::string_view segment);

    Sink sink_;
    std::string buffer_;
    // Where the search for the next event's end resumes; all before it is known to hold none.
    std::size_t searched_ = 0;
};

}  // namespace parley
