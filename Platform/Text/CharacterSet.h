#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <memory>

namespace platform {

// A set of Unicode scalars with the membership the platform's named character
// sets have, built from Unicode properties (ICU). Cheap to copy.
class CharacterSet {
public:
    // Space separators and tab (Zs + U+0009).
    static const CharacterSet& whitespaces();
    // U+000A–U+000D, U+0085, U+2028, U+2029.
    static const CharacterSet& newlines();
    static const CharacterSet& whitespacesAndNewlines();
    // Categories L* and M*.
    static const CharacterSet& letters();
    // Lu and Lt.
    static const CharacterSet& uppercaseLetters();
    // Ll.
    static const CharacterSet& lowercaseLetters();
    // Lt.
    static const CharacterSet& capitalizedLetters();
    // Nd.
    static const CharacterSet& decimalDigits();
    // L*, M*, N*.
    static const CharacterSet& alphanumerics();
    // P*.
    static const CharacterSet& punctuationCharacters();
    // S*.
    static const CharacterSet& symbols();
    // Cc and Cf.
    static const CharacterSet& controlCharacters();
    // M*.
    static const CharacterSet& nonBaseCharacters();
    // Cn (unassigned code points).
    static const CharacterSet& illegalCharacters();
    // U+0000–U+007F.
    static const CharacterSet& ascii();

    // Exactly the scalars of `characters`.
    static CharacterSet fromCharacters(QStringView characters);
    // Scalars in [first, last].
    static CharacterSet fromRange(char32_t first, char32_t last);

    CharacterSet();  // empty
    ~CharacterSet();
    CharacterSet(const CharacterSet&);
    CharacterSet& operator=(const CharacterSet&);

    // Commands ask this for every character of large texts, mostly ASCII, so
    // ASCII scalars are answered inline from a copy of the set's ASCII members.
    bool contains(char32_t scalar) const {
        if (scalar < 128) {
            return (asciiMask_[scalar >> 6] >> (scalar & 63)) & 1;
        }
        return containsBeyondAscii(scalar);
    }
    // True when every scalar of `text` is in the set (true for an empty text).
    bool containsAll(QStringView text) const {
        if (text.size() == 1 && text.front().unicode() < 128) {
            return contains(text.front().unicode());
        }
        return containsAllScalars(text);
    }
    CharacterSet inverted() const;
    CharacterSet united(const CharacterSet& other) const;
    CharacterSet intersected(const CharacterSet& other) const;
    CharacterSet subtracting(const CharacterSet& other) const;

private:
    struct Impl;
    std::shared_ptr<const Impl> impl_;
    std::array<std::uint64_t, 2> asciiMask_{};
    explicit CharacterSet(std::shared_ptr<const Impl> impl);
    static const CharacterSet& named(std::shared_ptr<const Impl> impl);
    bool containsBeyondAscii(char32_t scalar) const;
    bool containsAllScalars(QStringView text) const;
};

}  // namespace platform
