#pragma once

#include <unicode/uchar.h>

#include <QString>
#include <QStringView>

#include "Platform/Text/BreakIterators.h"
#include "Platform/Text/UninitializedText.h"

namespace platform {

namespace characterwalk {

// The scalar at `index` (a surrogate pair as one) and its UTF-16 length.
inline char32_t scalarAt(QStringView text, qsizetype index, qsizetype& length) {
    const QChar unit = text[index];
    if (unit.isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate()) {
        length = 2;
        return QChar::surrogateToUcs4(unit, text[index + 1]);
    }
    length = 1;
    return unit.unicode();
}

// True for the scalars that join the character before them whatever it is
// (combining marks, the zero-width joiner, spacing marks). No ASCII scalar does.
inline bool joinsPrevious(char32_t scalar) {
    if (scalar < 0x80) {
        return false;
    }
    const auto kind = u_getIntPropertyValue(UChar32(scalar), UCHAR_GRAPHEME_CLUSTER_BREAK);
    return kind == U_GCB_EXTEND || kind == U_GCB_ZWJ || kind == U_GCB_SPACING_MARK;
}

// Where a character ends whose first scalar is plain and below U+0900 and
// whose joining marks start at `marks`: at the first scalar that doesn't join.
// Only the mark rules reach such a character as long as its marks are below
// U+0900 too (the emoji sequences go on through the joiner U+200D, the
// conjunct rules through Indic viramas); 0 when a joining scalar from U+0900
// up leaves it to the full rules.
inline qsizetype markedCharacterEnd(QStringView text, qsizetype marks) {
    const qsizetype size = text.size();
    while (marks < size) {
        qsizetype length = 1;
        const char32_t scalar = scalarAt(text, marks, length);
        if (!joinsPrevious(scalar)) {
            return marks;
        }
        if (scalar >= 0x900) {
            return 0;
        }
        marks += length;
    }
    return marks;
}

// Where the character that starts at the boundary `start` ends, when the
// cluster rules settle it from the scalars there; 0 when only the full rules
// can tell (Hangul, regional indicators, prepended marks, emoji sequences and
// marks from U+0900 up).
inline qsizetype plainCharacterEnd(QStringView text, qsizetype start) {
    const qsizetype size = text.size();
    qsizetype length = 1;
    const char32_t scalar = scalarAt(text, start, length);
    const qsizetype next = start + length;
    if (scalar == u'\r') {
        return next < size && text[next] == u'\n' ? next + 1 : next;
    }
    // Controls and line feeds are characters of their own on both sides.
    const bool control =
        scalar < 0x80 ? scalar < 0x20 || scalar == 0x7F
                      : u_getIntPropertyValue(UChar32(scalar), UCHAR_GRAPHEME_CLUSTER_BREAK) == U_GCB_CONTROL;
    if (control) {
        return next;
    }
    if (scalar >= 0x80 &&
        u_getIntPropertyValue(UChar32(scalar), UCHAR_GRAPHEME_CLUSTER_BREAK) != U_GCB_OTHER) {
        return 0;
    }
    // Nothing but a joining scalar continues a plain one, a pictograph included:
    // the emoji sequences all start with a joiner or a mark after it.
    if (next == size || text[next].unicode() < 0x80) {
        return next;
    }
    qsizetype nextLength = 1;
    const char32_t following = scalarAt(text, next, nextLength);
    if (!joinsPrevious(following)) {
        return next;
    }
    return scalar < 0x900 ? markedCharacterEnd(text, next) : 0;
}

}  // namespace characterwalk

// The end of each character (extended grapheme cluster) of one text, asked
// for one character at a time: exactly the ranges of ICU's character break
// iterator. This is the one walk behind walkCharacters, Graphemes.h and every
// command that looks at each character of a note; a command that takes most
// of a text another way asks it only for the parts it must walk.
//
// Most characters are one scalar that no cluster rule ties to its neighbours
// (a letter, digit, space or control not followed by a combining mark): those
// are split here from two property look-ups. ICU's break iterator, made once
// when first needed, decides everything else, starting from a position
// already known to be a boundary.
class CharacterEnds {
public:
    // The first combining mark; no unit below it joins a neighbour.
    static constexpr char16_t kFirstJoining = 0x300;

    explicit CharacterEnds(QStringView text) : text_(text) {}

    // The end of the character that starts at the boundary `start`, which
    // lies before the end of the text.
    qsizetype after(qsizetype start) {
        const char16_t* const units = text_.utf16();
        const qsizetype size = text_.size();
        // Between two units below U+0300 (ASCII, Latin-1 and the other Latin
        // letters, spacing modifiers) there is always a boundary but inside
        // CR LF: none of them extends, joins, is a spacing mark or is
        // prepended. The unit after the candidate must be one too, since a
        // combining mark or joiner there would make it part of this character.
        const char16_t unit = units[start];
        if (unit < kFirstJoining && (start + 1 == size || (units[start + 1] < kFirstJoining &&
                                                           (unit != u'\r' || units[start + 1] != u'\n')))) {
            return start + 1;
        }
        const qsizetype end = characterwalk::plainCharacterEnd(text_, start);
        if (end != 0) {
            return end;
        }
        if (!iterator_) {
            iterator_ = makeBreakIterator(BreakKind::Character, text_);
        }
        // Without ICU's rules one code unit per character keeps callers going.
        return iterator_ ? qsizetype(iterator_->following(int32_t(start))) : start + 1;
    }

private:
    QStringView text_;
    std::unique_ptr<icu::BreakIterator> iterator_;
};

// Calls `visit(start, end)` with the UTF-16 range of each character of
// `text`, in order, until it returns false.
template <typename Visit>
void walkCharacters(QStringView text, Visit&& visit) {
    CharacterEnds ends(text);
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype end = ends.after(start);
        if (!visit(start, end)) {
            return;
        }
        start = end;
    }
}

// The same walk, handing `visit` each character as a view into `text`.
template <typename Visit>
void forEachCharacter(QStringView text, Visit&& visit) {
    walkCharacters(text,
                   [&](qsizetype start, qsizetype end) { return visit(text.sliced(start, end - start)); });
}

// The characters of `text` for which `keep(character)` holds, in order.
// `keep` sees every character once, from first to last, so it may carry state
// from one character to the next. Neighbouring kept characters are copied as
// one run.
template <typename Keep>
QString keepingCharactersWhere(QStringView text, Keep&& keep) {
    QString kept = reservedText(text.size());
    qsizetype runStart = 0;
    qsizetype runEnd = 0;
    walkCharacters(text, [&](qsizetype start, qsizetype end) {
        if (keep(text.sliced(start, end - start))) {
            if (start != runEnd) {
                kept.append(text.sliced(runStart, runEnd - runStart));
                runStart = start;
            }
            runEnd = end;
        }
        return true;
    });
    kept.append(text.sliced(runStart, runEnd - runStart));
    return kept;
}

}  // namespace platform
