#include "Application/Editor/NoteSize.h"

#include "Platform/Text/Utf8Slices.h"

namespace scrivloom {
namespace {

std::string limitText(std::uint64_t largest) {
    return "more than the " + sizeForPerson(largest) + " a note may hold";
}

}  // namespace

std::uint64_t noteBytes(QStringView text) {
    return platform::utf8Size(text);
}

bool mayExceed(qsizetype units, std::uint64_t largest) {
    return units > 0 && std::uint64_t(units) > largest / 3;
}

std::string sizeForPerson(std::uint64_t bytes) {
    if (bytes < 1'000'000) {
        return std::to_string(bytes) + " bytes";
    }
    if (bytes % 1'000'000 == 0) {
        return std::to_string(bytes / 1'000'000) + " MB";
    }
    const std::uint64_t tenths = (bytes + 99'999) / 100'000;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " MB";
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
