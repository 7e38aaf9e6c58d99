#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace platform {

// Text forms for comparing and searching the way the platform's plain string
// comparison does without a locale: canonically equivalent texts (a precomposed
// "é" and "e" followed by U+0301) are equal, everything else compares by
// character values.

// The canonical decomposition (NFD) of `text`. Texts are canonically
// equivalent exactly when their forms are equal, so the form serves as a sort
// or hash key. Text made only of characters below U+00C0 is returned as it is.
QString canonicalForm(const QString& text);

// The canonical form of `text` when it differs from `text`; nothing when
// `text` already is its own canonical form (most lines of real text), so
// callers can keep using the text itself without a copy.
std::optional<QString> canonicalFormIfDifferent(QStringView text);

// The canonical form of the full Unicode case folding of `text` ("ß" folds to
// "ss", "A" to "a"), independent of locale: the key of a case-insensitive
// comparison.
QString caseFoldedCanonicalForm(QStringView text);

// True when `needle` occurs in `text` under canonical equivalence, case-
// sensitively, and the occurrence starts and ends between whole characters
// (so "e" is not found in "é"). An empty needle is never found.
bool containsCanonically(QStringView text, QStringView needle);

// Looks for one needle in many texts, with the same answers as
// containsCanonically; the needle is prepared once.
class CanonicalMatcher {
public:
    explicit CanonicalMatcher(QStringView needle);
    bool isFoundIn(QStringView text) const;

    // The first offset of `text` from `from` on where an occurrence may
    // begin, or -1 when isFoundIn answers false for every part of text[from,
    // end). A needle of plain units (below U+00C0, as typed words mostly are)
    // is only found where the text holds it unit for unit or holds a scalar
    // whose decomposition is a plain unit alone (such as the Kelvin sign), so
    // most of a long text is passed over without searching its parts one by
    // one; for any other needle it is `from`.
    qsizetype nextPossibleIn(QStringView text, qsizetype from) const;

private:
    // The first occurrence of the needle (not empty) in `text` from `from` on,
    // unit for unit; -1 when there is none.
    qsizetype indexIn(QStringView text, qsizetype from = 0) const;

    QString needle_;
    bool plainNeedle_ = false;
    // Plain and made of ASCII only.
    bool asciiNeedle_ = false;
    char16_t first_ = 0;
    char16_t last_ = 0;
};

}  // namespace platform
