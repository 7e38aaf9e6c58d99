#include "Parley/EventSplitter.h"

#include <optional>

#include "Platform/Foundation/Utf8Check.h"

namespace parley {
namespace {

constexpr std::string_view kSeparator = "data:";

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

struct Cut {
    std::size_t eventEnd;  // where the event's text ends
    std::size_t next;      // where the text after it starts
};

}  // namespace

void EventSplitter::append(std::span<const std::uint8_t> piece) {
    std::size_t at = buffer_.size();
    buffer_.append(reinterpret_cast<const char*>(piece.data()), piece.size());
    std::size_t start = 0;
    for (; at < buffer_.size(); ++at) {
        const char c = buffer_[at];
        std::optional<Cut> cut;
        if (c == '\n') {
            if (reading_.lineIsBlank) {
                cut = Cut{at + 1, at + 1};
            }
            reading_.lineIsBlank = true;
            // JSON never holds a line feed inside a string, so one left open ends
            // here rather than hiding every "data:" after it.
            reading_.inString = false;
            reading_.escaped = false;
        } else if (!isSpace(c)) {
            reading_.lineIsBlank = false;
        }
        if (reading_.inString) {
            if (reading_.escaped) {
                reading_.escaped = false;
            } else if (c == '\\') {
                reading_.escaped = true;
            } else if (c == '"') {
                reading_.inString = false;
            }
        } else if (c == '"') {
            reading_.inString = true;
        } else if (c == kSeparator.back() && at + 1 - start >= kSeparator.size() &&
                   std::string_view(buffer_).substr(at + 1 - kSeparator.size(), kSeparator.size()) ==
                       kSeparator) {
            // Looked for when its last byte arrives, so a "data:" split between two
            // pieces is found all the same; none of its bytes opens or closes a
            // string, so all of it lies outside one.
            cut = Cut{at + 1 - kSeparator.size(), at + 1};
        }
        if (cut) {
            if (!reading_.overflowed) {
                emit(std::string_view(buffer_).substr(start, cut->eventEnd - start));
            }
            start = cut->next;
            reading_ = {};
        } else if (!reading_.overflowed && at + 1 - start > kMaxEventBytes) {
            reading_.overflowed = true;
            reportUnreadable();
        }
    }
    buffer_.erase(0, start);
    // Of an event already dropped only what may begin a "data:" is worth keeping.
    if (reading_.overflowed && buffer_.size() >= kSeparator.size()) {
        buffer_.erase(0, buffer_.size() - (kSeparator.size() - 1));
    }
}

void EventSplitter::finish() {
    if (!reading_.overflowed) {
        emit(buffer_);
    }
    buffer_.clear();
    reading_ = {};
}

void EventSplitter::emit(std::string_view segment) {
    const std::string_view event = trimmed(segment);
    if (event.empty()) {
        return;
    }
    if (!platform::isWellFormedUtf8(event)) {
        reportUnreadable();
        return;
    }
    if (sink_.onEvent) {
        sink_.onEvent(event);
    }
}

void EventSplitter::reportUnreadable() {
    if (sink_.onUnreadable) {
        sink_.onUnreadable();
    }
}

}  // namespace parley
