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
// events too. A "data:" inside a JSON string of the event (quotes counted from the
// event's start, backslash escapes honoured) is text and ends nothing, so a message
// that mentions "metadata:" arrives whole; a line feed closes such a string, as JSON
// never holds one inside a string. Pieces are buffered, so an event, or a
// multi-byte character, split between two network reads is handed on whole, and the
// result never depends on where the reads were cut. Each byte is read once, so the
// work grows with the body's length alone. Each event is trimmed of whitespace and
// newlines; events that are empty after trimming are dropped.
class EventSplitter {
public:
    // The most bytes an event, counted from its start to what ends it, may take;
    // far more than any event the service writes. A longer one is reported as
    // unreadable once and dropped whole, so a body without ends cannot fill memory.
    static constexpr std::size_t kMaxEventBytes = 16 * 1024 * 1024;

    struct Sink {
        // One trimmed, non-empty event text.
        std::function<void(std::string_view event)> onEvent;
        // One event whose bytes are not UTF-8, or that runs past kMaxEventBytes.
        std::function<void()> onUnreadable;
    };

    explicit EventSplitter(Sink sink) : sink_(std::move(sink)) {}

    // Adds a piece of the body and hands on every event it completes.
    void append(std::span<const std::uint8_t> piece);
    // Hands on what is left once the body has ended.
    void finish();

private:
    void emit(std::string_view segment);
    void reportUnreadable();

    Sink sink_;
    // The current event's bytes (after one past kMaxEventBytes, only its last few,
    // enough to recognise a "data:" that the next piece completes).
    std::string buffer_;
    // How the current event has been read so far; fresh at each event's start.
    struct Reading {
        bool inString = false;
        bool escaped = false;
        // A line feed has been read and nothing but blanks since.
        bool lineIsBlank = false;
        // The event ran past kMaxEventBytes and has been reported.
        bool overflowed = false;
    };
    Reading reading_;
};

}  // namespace parley
