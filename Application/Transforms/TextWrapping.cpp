#include <unicode/uchar.h>

#include <algorithm>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Application/Transforms/TextWrapping.h"
#include "Platform/Foundation/ConcurrentPerform.h"
#include "Platform/Text/CharacterSet.h"
#include "Platform/Text/CharacterWalk.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/LineViews.h"
#include "Platform/Text/Lines.h"
#include "Platform/Text/UninitializedText.h"

namespace scrivloom {

namespace {

bool isWhitespaceOrNewline(char16_t unit) {
    static const platform::CharacterSet& separators = platform::CharacterSet::whitespacesAndNewlines();
    return separators.contains(unit);
}

bool isWhitespace(char16_t unit) {
    static const platform::CharacterSet& whitespace = platform::CharacterSet::whitespaces();
    return whitespace.contains(unit);
}

// True for a unit that is a character by itself whatever stands beside it
// (other than a line break): any unit below the first combining mark, and any
// other scalar of the basic plane that no cluster rule joins to a neighbour
// (neither a mark, a joiner, a Hangul jamo, a regional indicator nor a
// prepended scalar).
bool isCharacterAlone(char16_t unit) {
    if (unit < platform::CharacterEnds::kFirstJoining) {
        return true;
    }
    if (QChar::isSurrogate(unit)) {
        return false;
    }
    const auto kind = u_getIntPropertyValue(UChar32(unit), UCHAR_GRAPHEME_CLUSTER_BREAK);
    return kind == U_GCB_OTHER || kind == U_GCB_CONTROL;
}

// `text` without whitespace at either end, for text whose units are each a
// character.
QStringView trimmedUnits(QStringView text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isWhitespace(text[start].unicode())) {
        ++start;
    }
    while (end > start && isWhitespace(text[end - 1].unicode())) {
        --end;
    }
    return text.sliced(start, end - start);
}

// True when every unit of `text` lies below the first combining mark and none
// is a CR: between two such units there is always a boundary.
bool isOneUnitCharacters(QStringView text) {
    constexpr char16_t kFirstJoining = platform::CharacterEnds::kFirstJoining;
    const char16_t* const units = text.utf16();
    qsizetype at = 0;
#if defined(__SSE2__)
    const __m128i lastPlain = _mm_set1_epi16(short(kFirstJoining - 1));
    const __m128i carriageReturn = _mm_set1_epi16(u'\r');
    const __m128i zero = _mm_setzero_si128();
    for (; at + 8 <= text.size(); at += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at));
        // A unit from the first mark up survives subtracting the one before
        // it with saturation.
        const __m128i plain = _mm_andnot_si128(_mm_cmpeq_epi16(block, carriageReturn),
                                               _mm_cmpeq_epi16(_mm_subs_epu16(block, lastPlain), zero));
        if (_mm_movemask_epi8(plain) != 0xFFFF) {
            return false;
        }
    }
#endif
    return std::all_of(units + at, units + text.size(),
                       [](char16_t unit) { return unit < kFirstJoining && unit != u'\r'; });
}

// Greedy word wrap, one character at a time. Text handed back to the front of
// the remaining input (the tail of a broken line) is kept on a stack, so the
// input itself is only ever read forwards and long texts wrap in linear time.
class WordWrapper {
public:
    // `skipping`: the text starts where whitespace after a break at a space
    // is being dropped, as after such a break at the end of a line.
    WordWrapper(int width, qsizetype expectedSize, bool skipping = false)
        : width_(std::max(width, 1)),
          output_(platform::reservedText(expectedSize + expectedSize / width_ + 1)),
          skippingWhitespace_(skipping) {}

    // Takes a run of units that are each a character (see isCharacterAlone),
    // or any run no longer than the width, which cannot overflow, holding no
    // line break, as takeFromInput would take its characters one by one,
    // at the start of an input line (nothing taken into the line yet). The
    // line is then a range of the run, and a break at a space goes back into
    // the run instead of handing characters back.
    void takeRunOfSingleUnits(QStringView run) {
        qsizetype lineStart = 0;
        qsizetype at = 0;
        while (at < run.size()) {
            if (skippingWhitespace_) {
                if (isWhitespaceOrNewline(run[at].unicode())) {
                    lineStart = ++at;
                    continue;
                }
                skippingWhitespace_ = false;
            }
            // Every unit is one character, so the line overflows exactly at
            // the unit after `width_` of them; the units up to it need no look.
            if (run.size() - lineStart <= width_) {
                break;
            }
            at = lineStart + width_ + 1;
            const char16_t unit = run[at - 1].unicode();
            const QStringView line = run.sliced(lineStart, at - lineStart);
            if (isWhitespaceOrNewline(unit)) {
                output_ += trimmedUnits(line);
                output_ += QLatin1Char('\n');
                skippingWhitespace_ = true;
                lineStart = at;
                continue;
            }
            const QStringView trimmed = trimmedUnits(line);
            qsizetype lastSpace = trimmed.size() - 1;
            while (lastSpace >= 0 && !isWhitespaceOrNewline(trimmed[lastSpace].unicode())) {
                --lastSpace;
            }
            const QStringView kept = lastSpace >= 0 ? trimmedUnits(trimmed.first(lastSpace))
                                                    : trimmed.first(std::min(width_, trimmed.size()));
            output_ += kept;
            output_ += QLatin1Char('\n');
            // The rest of the line is taken again, from just after the space
            // it broke at: that space ends this line and starts no other.
            at = (trimmed.data() - run.data()) + (lastSpace >= 0 ? lastSpace + 1 : kept.size());
            lineStart = at;
        }
        // The line is empty here. What is left of the run stays a range of
        // the input until a character is added to it: mostly the line's own
        // break comes next, and the range goes to the output as it is.
        pendingLine_ = run.sliced(lineStart);
        lineLength_ = pendingLine_.size();
    }

    // True at the start of an input line unless whitespace after a break is
    // being dropped: whole lines that fit, with their breaks, then go to the
    // output as they are (keep).
    bool keepsLines() const { return !skippingWhitespace_; }
    void keep(QStringView lines) { output_ += lines; }
    // Whether whitespace that comes next is dropped (see the constructor).
    bool skipping() const { return skippingWhitespace_; }

    void takeFromInput(QStringView character) {
        consume(character);
        while (!handedBack_.empty()) {
            const QString next = std::move(handedBack_.back());
            handedBack_.pop_back();
            consume(next);
        }
    }

    QString finish() {
        takePendingLine();
        output_ += platform::trimmingWhitespace(line_);
        return std::move(output_);
    }

private:
    void consume(QStringView character) {
        if (skippingWhitespace_) {
            // Whitespace is dropped scalar by scalar, so a mark that followed a
            // dropped space goes on as a character of its own.
            qsizetype skipped = 0;
            while (skipped < character.size() && isWhitespaceOrNewline(character[skipped].unicode())) {
                ++skipped;
            }
            if (skipped == character.size()) {
                return;
            }
            character = character.sliced(skipped);
            skippingWhitespace_ = false;
        }
        const char16_t first = character[0].unicode();
        if (platform::isNewlineScalar(first)) {
            // Lines ended by the input's own breaks keep all their spaces.
            output_ += line_;
            output_ += pendingLine_;
            output_ += character;
            pendingLine_ = {};
            clearLine();
            return;
        }
        takePendingLine();
        // Most characters are one code unit, which appends without a copy call.
        if (character.size() == 1) {
            line_ += character[0];
        } else {
            line_ += character;
        }
        if (++lineLength_ <= width_) {
            return;
        }
        if (isWhitespaceOrNewline(first)) {
            output_ += platform::trimmingWhitespace(line_);
            output_ += QLatin1Char('\n');
            clearLine();
            skippingWhitespace_ = true;
            return;
        }
        breakLineInsideWord();
    }

    // The line overflowed on a non-space character: break at its last space,
    // or cut a word that is longer than the whole width.
    void breakLineInsideWord() {
        const QString trimmed = platform::trimmingWhitespace(line_);
        const std::vector<qsizetype> bounds = platform::graphemeBoundaries(trimmed);
        const qsizetype characters = qsizetype(bounds.size()) - 1;
        qsizetype lastSpace = -1;
        for (qsizetype i = characters - 1; i >= 0; --i) {
            if (isWhitespaceOrNewline(trimmed[bounds[i]].unicode())) {
                lastSpace = i;
                break;
            }
        }
        qsizetype handBackFrom;
        if (lastSpace >= 0) {
            output_ += platform::trimmingWhitespace(QStringView(trimmed).first(bounds[lastSpace]));
            // The space broken at goes with the break: the next line starts
            // at its word and has the whole width for it.
            handBackFrom = lastSpace + 1;
        } else {
            handBackFrom = std::min<qsizetype>(width_, characters);
            output_ += QStringView(trimmed).first(bounds[handBackFrom]);
        }
        output_ += QLatin1Char('\n');
        // Handed back as the characters the tail consists of, last one first,
        // so the next consume() takes the tail's first character.
        for (qsizetype i = characters - 1; i >= handBackFrom; --i) {
            handedBack_.push_back(trimmed.sliced(bounds[i], bounds[i + 1] - bounds[i]));
        }
        if (lastSpace >= 0) {
            // Only the whitespace goes: a mark that a space carried stays, as
            // a character of its own (as where whitespace is dropped after a
            // break at a space).
            qsizetype markFrom = bounds[lastSpace];
            while (markFrom < bounds[handBackFrom] && isWhitespaceOrNewline(trimmed[markFrom].unicode())) {
                ++markFrom;
            }
            if (markFrom < bounds[handBackFrom]) {
                handedBack_.push_back(trimmed.sliced(markFrom, bounds[handBackFrom] - markFrom));
            }
        }
        clearLine();
    }

    void takePendingLine() {
        if (!pendingLine_.isEmpty()) {
            line_.append(pendingLine_);
            pendingLine_ = {};
        }
    }

    // Keeps the line's room, so lines after it need no allocation.
    void clearLine() {
        line_.resize(0);
        lineLength_ = 0;
    }

    const qsizetype width_;
    QString output_;
    QString line_;
    // The start of the line while it is still a range of the input; line_ is
    // empty then.
    QStringView pendingLine_;
    qsizetype lineLength_ = 0;
    std::vector<QString> handedBack_;
    // Set after a break at a space: the whitespace and newlines that follow
    // are dropped, so the next line does not start with them.
    bool skippingWhitespace_ = false;
};

}  // namespace

QString wordWrappedByCharacters(QStringView text, int width) {
    WordWrapper wrapper(width, text.size());
    platform::forEachCharacter(text, [&](QStringView character) {
        wrapper.takeFromInput(character);
        return true;
    });
    return wrapper.finish();
}

namespace {

// A wrapped part of a text, and whether whitespace after it is dropped.
struct WrappedLines {
    QString text;
    bool skipping = false;
};

// wordWrapped() of `text`, starting as the constructor's `skipping` says.
WrappedLines wrappingLines(QStringView text, int width, bool skipping) {
    WordWrapper wrapper(width, text.size(), skipping);
    const auto takeCharacters = [&](QStringView part) {
        platform::forEachCharacter(part, [&](QStringView character) {
            wrapper.takeFromInput(character);
            return true;
        });
    };
    // Line breaks are characters of their own (a CR LF pair one character),
    // so the text splits into lines and runs of breaks at character
    // boundaries, and every line starts with nothing taken into the wrapper's
    // line. Lines whose units are each a character take a quicker way, and
    // lines that fit the quickest.
    const qsizetype fitting = std::max(width, 1);
    // Fitting lines that go to the output as they are, with their breaks,
    // wait here and go there together.
    qsizetype keptStart = 0;
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype lineEnd = platform::nextLineBreak(text, at);
        qsizetype breaksEnd = lineEnd;
        while (breaksEnd < text.size() && platform::isNewlineScalar(text[breaksEnd].unicode())) {
            ++breaksEnd;
        }
        const QStringView line = text.sliced(at, lineEnd - at);
        // A line no longer than the width in units never overflows, so how
        // its units make characters does not matter. Unless whitespace after
        // a break is being dropped, it and its breaks (characters that end
        // the line and keep all its spaces) are kept as they are; the text's
        // last line, which no break ends, loses its trailing whitespace.
        if (line.size() <= fitting && breaksEnd > lineEnd && wrapper.keepsLines()) {
            at = breaksEnd;
            continue;
        }
        wrapper.keep(text.sliced(keptStart, at - keptStart));
        // A line holds no CR, which is a break.
        const bool singleUnits = line.size() <= fitting || isOneUnitCharacters(line) ||
                                 std::all_of(line.begin(), line.end(),
                                             [](QChar unit) { return isCharacterAlone(unit.unicode()); });
        if (singleUnits) {
            wrapper.takeRunOfSingleUnits(line);
        } else {
            takeCharacters(line);
        }
        takeCharacters(text.sliced(lineEnd, breaksEnd - lineEnd));
        at = breaksEnd;
        keptStart = at;
    }
    wrapper.keep(text.sliced(keptStart, at - keptStart));
    const bool skippingAfter = wrapper.skipping();
    return {wrapper.finish(), skippingAfter};
}

// Texts from this size on are wrapped in parts at the same time.
constexpr qsizetype kPartedUnits = qsizetype(1) << 19;
constexpr std::size_t kLeastPartBytes = std::size_t(1) << 19;

// wordWrapped() of a large text, wrapped in parts at the same time: reading
// a text of many megabytes from memory and first writing fresh pages go
// faster on several threads. Each part after the first starts a line, right
// after a run of breaks, where the wrapper has nothing left of the lines
// before; only whether it drops whitespace carries over, and a part that
// starts where the one before ends dropping it is wrapped again from that
// state. The parts are then copied into the result at once.
QString wordWrappedInParts(QStringView text, int width) {
    // One part a processor: each part's lines are gathered in a text of its
    // own and copied again, which smaller parts only add to.
    const std::size_t parts =
        platform::Dispatch::concurrentParts(std::size_t(text.size()) * sizeof(char16_t), kLeastPartBytes, 1);
    std::vector<qsizetype> bounds{0};
    for (std::size_t k = 1; k < parts; ++k) {
        qsizetype bound = platform::nextLineBreak(
            text, std::max(bounds.back(), qsizetype(std::size_t(text.size()) * k / parts)));
        while (bound < text.size() && platform::isNewlineScalar(text[bound].unicode())) {
            ++bound;
        }
        if (bound >= text.size()) {
            break;
        }
        bounds.push_back(bound);
    }
    bounds.push_back(text.size());
    const std::size_t count = bounds.size() - 1;
    const auto part = [&](std::size_t k) { return text.sliced(bounds[k], bounds[k + 1] - bounds[k]); };
    std::vector<WrappedLines> wrapped(count);
    platform::Dispatch::concurrentPerform(
        count, [&](std::size_t k) { wrapped[k] = wrappingLines(part(k), width, false); });
    for (std::size_t k = 1; k < count; ++k) {
        if (wrapped[k - 1].skipping) {
            wrapped[k] = wrappingLines(part(k), width, true);
        }
    }
    std::vector<qsizetype> starts{0};
    for (const WrappedLines& lines : wrapped) {
        starts.push_back(starts.back() + lines.text.size());
    }
    QString result = platform::uninitializedText(starts.back());
    QChar* const out = result.data();
    platform::Dispatch::concurrentPerform(count, [&](std::size_t k) {
        std::copy(wrapped[k].text.cbegin(), wrapped[k].text.cend(), out + starts[k]);
        wrapped[k].text = QString();
    });
    return result;
}

}  // namespace

QString wordWrapped(QStringView text, int width) {
    if (text.size() >= kPartedUnits) {
        return wordWrappedInParts(text, width);
    }
    return wrappingLines(text, width, false).text;
}

QString characterWrapped(QStringView text, int every) {
    const qsizetype count = std::max(every, 1);
    const qsizetype size = text.size();
    // At most one break for every `count` units.
    QString output = platform::uninitializedText(size + size / count + 1);
    QChar* const first = output.data();
    QChar* out = first;
    platform::CharacterEnds ends(text);
    qsizetype start = 0;
    while (start < size) {
        // Most lines are `count` units that are each a character: the unit
        // after them must be one too (no mark joins the last one), and no CR
        // may pair with a LF.
        qsizetype end = start + count;
        if (end > size || !isOneUnitCharacters(text.sliced(start, std::min(end + 1, size) - start))) {
            qsizetype taken = 0;
            for (end = start; end < size && taken < count; ++taken) {
                end = ends.after(end);
            }
            if (taken < count) {
                out = std::copy(text.begin() + start, text.end(), out);
                break;
            }
        }
        out = std::copy(text.begin() + start, text.begin() + end, out);
        *out++ = QLatin1Char('\n');
        start = end;
    }
    output.resize(out - first);
    return output;
}

}  // namespace scrivloom
