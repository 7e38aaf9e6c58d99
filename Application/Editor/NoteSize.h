#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <string>

#include "Application/Commands/LargestNote.h"

namespace scrivloom {

// How large a note may be, measured the one way everywhere: in the bytes its
// text takes in the note file, which is always written as UTF-8. The file
// read at the start, a text from outside (several files joined, a UTF-16
// file, a service's text, a drop, a pulled record), a command's result and a
// save are all weighed on that measure, so whatever the program writes it
// opens again at the next start. The limit itself, kLargestNote, is
// LargestNote.h's, which what another program hands back is held to too.

// The bytes `text` takes in a note file (its UTF-8).
std::uint64_t noteBytes(QStringView text);

// Whether a text of `units` UTF-16 units might take more than `largest`
// bytes: false when it cannot (a unit is at most three bytes), so a text of
// that length fits without being counted.
bool mayExceed(qsizetype units, std::uint64_t largest);

// `bytes` as a person reads it: whole megabytes ("100 MB"), else megabytes to
// a tenth rounded down, followed by the exact count where rounding dropped
// some ("100.0 MB (100,000,001 bytes)"), so a size is never said larger than
// it is and a text one byte over a limit never reads as the limit; under a
// megabyte, bytes ("1200 bytes").
std::string sizeForPerson(std::uint64_t bytes);

// Why a change that would make the note `bytes` bytes is refused: "The note
// would hold 102 MB, more than the 100 MB a note may hold, so it was left
// as it is."
QString oversizeChangeRefusal(std::uint64_t bytes, std::uint64_t largest = kLargestNote);

// Why a note text of `bytes` bytes is not saved (a save's failure): "the note
// holds 100.2 MB, more than the 100 MB a note may hold; take some of its
// text out to save it".
std::string oversizeSaveFailure(std::uint64_t bytes, std::uint64_t largest = kLargestNote);

}  // namespace scrivloom
