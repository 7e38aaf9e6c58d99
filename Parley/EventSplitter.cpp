#include "Parley/EventSplitter.h"

#include <algorithm>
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

// The end of the first blank line at or after `from`: a line feed, blanks, and
// another line feed. Nothing when the text holds none (yet).
std::optional<std::size_t> blankLineEnd(std::string_view text, std::size_t from) {
    for (std::size_t lineFeed = text.find('\n', from); lineFeed != std::string_view::npos;
         lineFeed = text.find('\n', lineFeed + 1)) {
        std::size_t i = lineFeed + 1;
        while (i < text.size() && text[i] != '\n' && isSpace(text[i])) {
            ++i;
        }
        if (i < text.size() && text[i] == '\n') {
            return i + 1;
        }
    }
    return std::nullopt;
}

}  // namespace

void EventSplitter::append(std::span<const std::uint8_t> piece) {
    buffer_.append(reinterpret_cast<const char*>(piece.data()), piece.size());
    std::size_t start = 0;
    for (;;) {
        const std::string_view rest = std::string_view(buffer_).substr(start);
        const std::size_t from = searched_ > start ? searched_ - start : 0;
        const std::size_t separator = rest.find(kSeparator, from);
        const auto blankEnd = blankLineEnd(rest, from);
        std::optional<Cut> cut;
        if (blankEnd && (separator == std::string_view::npos || *blankEnd <= separator)) {
            cut = Cut{*blankEnd, *blankEnd};
        } else if (separator != std::string_view::npos) {
            cut = Cut{separator, separator + kSeparator.size()};
        }
        if (!cut) {
            // A separator or a blank line may be completed by the next piece: look
            // again from just before where either could begin.
            const std::size_t lastLineFeed = rest.rfind('\n');
            std::size_t resume = rest.size() >= kSeparator.size() ? rest.size() - kSeparator.size() + 1 : 0;
            if (lastLineFeed != std::string_view::npos &&
                std::all_of(rest.begin() + static_cast<std::ptrdiff_t>(lastLineFeed) + 1, rest.end(),
                            isSpace)) {
                resume = std::min(resume, lastLineFeed);
            }
            searched_ = start + resume;
            break;
        }
        emit(rest.substr(0, cut->eventEnd));
        start += cut->next;
        searched_ = start;
    }
    buffer_.erase(0, start);
    searched_ -= start;
}

void EventSplitter::finish() {
    emit(buffer_);
    buffer_.clear();
    searched_ = 0;
}

void EventSplitter::emit(std::string_view segment) {
    const std::string_view event = trimmed(segment);
    if (event.empty()) {
        return;
    }
    if (!platform::isWellFormedUtf8(event)) {
        if (sink_.onUnreadable) {
            sink_.onUnreadable();
        }
        return;
    }
    if (sink_.onEvent) {
        sink_.onEvent(event);
    }
}

}  // namespace parley
