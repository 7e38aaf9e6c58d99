#include "Platform/Text/CharacterSet.h"

#include <unicode/uchar.h>
#include <unicode/uniset.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "Platform/Text/IcuText.h"

namespace platform {

// How the named sets are built, all from ICU's Unicode character database:
//   whitespaces            general category Zs, plus U+0009
//   newlines               U+000A–U+000D, U+0085, U+2028, U+2029
//   whitespacesAndNewlines the union of the two above
//   letters                L* and M*;  uppercaseLetters Lu and Lt;  lowercaseLetters Ll
//   capitalizedLetters     Lt;  decimalDigits Nd;  alphanumerics L*, M* and N*
//   punctuationCharacters  P*;  symbols S*;  controlCharacters Cc and Cf
//   nonBaseCharacters      M*;  illegalCharacters Cn;  ascii U+0000–U+007F
//
// The set itself is a frozen ICU UnicodeSet (frozen sets answer contains() from
// a bit table for the BMP and a binary search above it). Commands test every
// scalar of large texts, most of them ASCII, so the ASCII members are also
// kept in a 128-bit mask, copied into every CharacterSet so the header can
// answer ASCII look-ups inline without calling into ICU.
struct CharacterSet::Impl {
    icu::UnicodeSet set;
    std::array<std::uint64_t, 2> asciiMask{};

    explicit Impl(icu::UnicodeSet members) : set(std::move(members)) {
        set.freeze();
        for (char32_t c = 0; c < 128; ++c) {
            if (set.contains(UChar32(c))) {
                asciiMask[c >> 6] |= std::uint64_t{1} << (c & 63);
            }
        }
    }
};

namespace {

// Every code point whose general category is in `categoryMask` (U_GC_*_MASK).
icu::UnicodeSet categories(int32_t categoryMask) {
    icu::UnicodeSet set;
    UErrorCode status = U_ZERO_ERROR;
    set.applyIntPropertyValue(UCHAR_GENERAL_CATEGORY_MASK, categoryMask, status);
    return set;
}

icu::UnicodeSet whitespaceMembers() {
    // Space separators (Zs) and the character tabulation; the other C0 spacing
    // controls are line breaks and belong to the newline set.
    icu::UnicodeSet set = categories(U_GC_ZS_MASK);
    set.add(0x0009);
    return set;
}

icu::UnicodeSet newlineMembers() {
    // LF, VT, FF, CR, NEL, LINE SEPARATOR, PARAGRAPH SEPARATOR.
    icu::UnicodeSet set(0x000A, 0x000D);
    set.add(0x0085);
    set.add(0x2028, 0x2029);
    return set;
}

// A modifiable copy: copies of a frozen set stay frozen and ignore edits.
icu::UnicodeSet thawedCopy(const icu::UnicodeSet& set) {
    icu::UnicodeSet copy;
    copy.addAll(set);
    return copy;
}

}  // namespace

// A named set is never destroyed: work on a background thread may still read
// it while the process exits and runs its static destructors.
const CharacterSet& CharacterSet::named(std::shared_ptr<const Impl> impl) {
    return *new CharacterSet(std::move(impl));
}

CharacterSet::CharacterSet() : CharacterSet(std::make_shared<const Impl>(icu::UnicodeSet())) {}
CharacterSet::CharacterSet(std::shared_ptr<const Impl> impl)
    : impl_(std::move(impl)), asciiMask_(impl_->asciiMask) {}
CharacterSet::~CharacterSet() = default;
CharacterSet::CharacterSet(const CharacterSet&) = default;
CharacterSet& CharacterSet::operator=(const CharacterSet&) = default;

const CharacterSet& CharacterSet::whitespaces() {
    static const CharacterSet& set = named(std::make_shared<const Impl>(whitespaceMembers()));
    return set;
}

const CharacterSet& CharacterSet::newlines() {
    static const CharacterSet& set = named(std::make_shared<const Impl>(newlineMembers()));
    return set;
}

const CharacterSet& CharacterSet::whitespacesAndNewlines() {
    static const CharacterSet& set =
        named(std::make_shared<const Impl>(whitespaceMembers().addAll(newlineMembers())));
    return set;
}

const CharacterSet& CharacterSet::letters() {
    static const CharacterSet& set =
        named(std::make_shared<const Impl>(categories(U_GC_L_MASK | U_GC_M_MASK)));
    return set;
}

const CharacterSet& CharacterSet::uppercaseLetters() {
    static const CharacterSet& set =
        named(std::make_shared<const Impl>(categories(U_GC_LU_MASK | U_GC_LT_MASK)));
    return set;
}

const CharacterSet& CharacterSet::lowercaseLetters() {
    static const CharacterSet& set = named(std::make_shared<const Impl>(categories(U_GC_LL_MASK)));
    return set;
}

const CharacterSet& CharacterSet::capitalizedLetters() {
    static const CharacterSet& set = named(std::make_shared<const Impl>(categories(U_GC_LT_MASK)));
    return set;
}

const CharacterSet& CharacterSet::decimalDigits() {
    static const CharacterSet& set = named(std::make_shared<const Impl>(categories(U_GC_ND_MASK)));
    return set;
}

const CharacterSet& CharacterSet::alphanumerics() {
    static const CharacterSet& set =
        named(std::make_shared<const Impl>(categories(U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)));
    return set;
}

const CharacterSet& CharacterSet::punctuationCharacters() {
    static const CharacterSet& set = named(std::make_shared<const Impl>(categories(U_GC_P_MASK)));
    return set;
}

const CharacterSet& CharacterSet::symbols() {
    static const CharacterSet& set = named(std::make_shared<const Impl>(categories(U_GC_S_MASK)));
    return set;
}

const CharacterSet& CharacterSet::controlCharacters() {
    static const CharacterSet& set =
        named(std::make_shared<const Impl>(categories(U_GC_CC_MASK | U_GC_CF_MASK)));
    return set;
}

const CharacterSet& CharacterSet::nonBaseCharacters() {
    static const CharacterSet& set = named(std::make_shared<const Impl>(categories(U_GC_M_MASK)));
    return set;
}

const CharacterSet& CharacterSet::illegalCharacters() {
    static const CharacterSet& set = named(std::make_shared<const Impl>(categories(U_GC_CN_MASK)));
    return set;
}

const CharacterSet& CharacterSet::ascii() {
    static const CharacterSet& set = named(std::make_shared<const Impl>(icu::UnicodeSet(0x0000, 0x007F)));
    return set;
}

CharacterSet CharacterSet::fromCharacters(QStringView characters) {
    icu::UnicodeSet set;
    const icu::UnicodeString members = aliasing(characters);
    for (int32_t i = 0; i < members.length(); i = members.moveIndex32(i, 1)) {
        set.add(members.char32At(i));
    }
    return CharacterSet(std::make_shared<const Impl>(std::move(set)));
}

CharacterSet CharacterSet::fromRange(char32_t first, char32_t last) {
    if (first > last || first > 0x10FFFF) {
        return CharacterSet();
    }
    return CharacterSet(std::make_shared<const Impl>(
        icu::UnicodeSet(UChar32(first), UChar32(std::min<char32_t>(last, 0x10FFFF)))));
}

bool CharacterSet::containsBeyondAscii(char32_t scalar) const {
    return scalar <= 0x10FFFF && impl_->set.contains(UChar32(scalar));
}

bool CharacterSet::containsAllScalars(QStringView text) const {
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = text[i].unicode();
        char32_t scalar = unit;
        // A lone surrogate is tested as its own code point, as ICU does.
        if (QChar::isHighSurrogate(unit) && i + 1 < size && text[i + 1].isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(unit, text[i + 1].unicode());
            ++i;
        }
        if (!contains(scalar)) {
            return false;
        }
    }
    return true;
}

CharacterSet CharacterSet::inverted() const {
    icu::UnicodeSet set = thawedCopy(impl_->set);
    set.complement();
    return CharacterSet(std::make_shared<const Impl>(std::move(set)));
}

CharacterSet CharacterSet::united(const CharacterSet& other) const {
    icu::UnicodeSet set = thawedCopy(impl_->set);
    set.addAll(other.impl_->set);
    return CharacterSet(std::make_shared<const Impl>(std::move(set)));
}

CharacterSet CharacterSet::intersected(const CharacterSet& other) const {
    icu::UnicodeSet set = thawedCopy(impl_->set);
    set.retainAll(other.impl_->set);
    return CharacterSet(std::make_shared<const Impl>(std::move(set)));
}

CharacterSet CharacterSet::subtracting(const CharacterSet& other) const {
    icu::UnicodeSet set = thawedCopy(impl_->set);
    set.removeAll(other.impl_->set);
    return CharacterSet(std::make_shared<const Impl>(std::move(set)));
}

}  // namespace platform
