/*
 * Measures a note in the UTF-8 bytes of its text and words byte counts for a person. mayExceed
 * lets a caller skip counting bytes when the UTF-16 length alone proves the text fits. Both
 * messages join sizeForPerson's wording with limitText's phrase about the limit.
 */
#include "Application/Editor/NoteSize.h"

#include <cstddef>

#include "Platform/Text/Utf8Slices.h"

namespace scrivloom {
namespace {

// "100000001" as "100,000,001": a count a person reads at a glance.
std::string groupedDigits(std::uint64_t number) {
    std::string digits = std::to_string(number);
    // Commas go in from the right, so the places still to come keep their offsets: "100000001"
    // takes one at 6, then one at 3, and stops at 0.
    for (auto at = std::ptrdiff_t(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(std::size_t(at), 1, ',');
    }
    return digits;
}

std::string limitText(std::uint64_t largest) {
    return "more than the " + sizeForPerson(largest) + " a note may hold";
}

}  // namespace

std::uint64_t noteBytes(QStringView text) {
    return platform::utf8Size(text);
}

bool mayExceed(qsizetype units, std::uint64_t largest) {
    // Dividing the limit avoids overflowing units * 3: for 100,000,000 bytes, up to 33,333,333
    // units fit uncounted.
    return units > 0 && std::uint64_t(units) > largest / 3;
}

std::string sizeForPerson(std::uint64_t bytes) {
    if (bytes < 1'000'000) {
        return std::to_string(bytes) + " bytes";
    }
    if (bytes % 1'000'000 == 0) {
        return std::to_string(bytes / 1'000'000) + " MB";
    }
    // Rounds down: 100,250,000 gives 1002 tenths, "100.2 MB", and since 50,000 bytes were dropped,
    // the exact count follows.
    const std::uint64_t tenths = bytes / 100'000;
    std::string said = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " MB";
    if (bytes % 100'000 != 0) {
        said += " (" + groupedDigits(bytes) + " bytes)";
    }
    return said;
}

QString oversizeChangeRefusal(std::uint64_t bytes, std::uint64_t largest) {
    return QString::fromStdString("The note would hold " + sizeForPerson(bytes) + ", " + limitText(largest) +
                                  ", so it was left as it is.");
}

std::string oversizeSaveFailure(std::uint64_t bytes, std::uint64_t largest) {
    return "the note holds " + sizeForPerson(bytes) + ", " + limitText(largest) +
           "; take some of its text out to save it";
}

}  // namespace scrivloom
