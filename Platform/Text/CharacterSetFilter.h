#pragma once

#include <QString>
#include <QStringView>
#include <cstddef>

#include "Platform/Text/CharacterSet.h"

namespace platform {

// The characters (extended grapheme clusters) of `text`, in order, whose
// scalars are all in `set` (keepMembers) or that have one outside it (not
// keepMembers): what keepingCharactersWhere answers with that test, made
// faster for long texts. A run of units below U+0300 (ASCII and the Latin
// letters), each its own character, is judged a unit at a time from a table
// of the set's members among them, in vector registers where the filter
// judges all of them above ASCII alike; every other character is found by
// the full walk. A long text is filtered in parts on several
// threads, cut where three units below U+0300 meet outside CR LF: there is
// always a character boundary between two such units. The result is counted
// first and then written once at its exact length, so no part of it is
// copied twice.
QString filteredBySet(QStringView text, const CharacterSet& set, bool keepMembers);

// The same, cut into at most `parts` parts.
QString filteredBySet(QStringView text, const CharacterSet& set, bool keepMembers, std::size_t parts);

// The characters of `text`, in order, but a character whose first scalar is
// in `set` right after another such character: every run of them shrinks to
// its first. Made the way filteredBySet is.
QString keepingFirstOfRuns(QStringView text, const CharacterSet& set);
// The same, cut into at most `parts` parts.
QString keepingFirstOfRuns(QStringView text, const CharacterSet& set, std::size_t parts);

}  // namespace platform
