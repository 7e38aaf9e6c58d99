/*
 * Reads the settings file into a property-list dictionary, sorting each failure into Missing,
 * Unusable or Unreadable, and renames an unusable file aside under a fresh time-stamped name.
 * readSettingsFile only reads and setSettingsFileAside only renames and reports, so a caller reads
 * first and sets aside only what came back Unusable. Neither keeps any state between calls.
 */
#include "Platform/Foundation/SettingsFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "Platform/Foundation/PlistScalarText.h"
#include "Platform/Foundation/RegularFile.h"

namespace platform {
namespace {

// The moment in compact ISO 8601 form ("20261212T175000Z"): sorts by time and
// has no characters that file names or shells treat specially.
std::string utcStamp() {
    std::string stamp = PlistScalarText::formatDate(std::chrono::system_clock::now());
    // Removing every '-' and ':' from formatDate's text is what makes the stamp compact.
    std::erase_if(stamp, [](char c) { return c == '-' || c == ':'; });
    return stamp;
}

}  // namespace

SettingsFileRead readSettingsFile(const std::filesystem::path& file) {
    using Outcome = SettingsFileRead::Outcome;
    // The read is capped at kLargestSettingsFile, so an oversized file comes back as TooLarge
    // instead of being loaded.
    const FileContents contents = readRegularFile(file, kLargestSettingsFile);
    switch (contents.failure) {
        case FileReadFailure::None:
            break;
        case FileReadFailure::Missing:
            // A default SettingsFileRead already has outcome Missing, no values and an empty why.
            return {};
        case FileReadFailure::NotRegular:
        case FileReadFailure::TooLarge:
            return {Outcome::Unusable, std::nullopt, contents.cause};
        case FileReadFailure::Unreadable:
            return {Outcome::Unreadable, std::nullopt, contents.cause};
    }
    std::string reason;
    // Integers too wide for 64 signed bits are read as reals instead of failing the whole parse.
    auto value = PropertyList::parseXml(*contents.bytes, {.wideIntegersAsReals = true}, &reason);
    if (value && value->is<PlistDict>()) {
        return {Outcome::Read, std::move(*value->get<PlistDict>()), {}};
    }
    if (value) {
        reason = "the top level is not a dictionary";
    }
    // A parse failure that gave no reason still gets a one-line why.
    return {Outcome::Unusable, std::nullopt, reason.empty() ? std::string("not a property list") : reason};
}

SettingsFileNotice setSettingsFileAside(const std::filesystem::path& file, std::string why) {
    SettingsFileNotice met{.kind = SettingsFileNotice::Kind::SetAside, .file = file, .why = std::move(why)};
    const std::string base = file.string() + ".damaged-" + utcStamp();
    std::filesystem::path aside = base;
    std::error_code ignored;
    // A taken name moves on to base-2, base-3 and so on. symlink_status means a dangling link
    // counts as taken, and an error while looking counts as free.
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(aside, ignored)); ++n) {
        aside = base + "-" + std::to_string(n);
    }
    // rename moves the link itself, not its target, and never reads the bytes.
    if (std::rename(file.c_str(), aside.c_str()) == 0) {
        met.keptIn = aside;
        std::fprintf(stderr, "Settings file %s cannot be read as settings (%s); moved it to %s.\n",
                     file.c_str(), met.why.c_str(), aside.c_str());
    } else {
        // errno is read right after the failed rename, before fprintf can change it.
        met.moveFailure = std::strerror(errno);
        std::fprintf(stderr,
                     "Settings file %s cannot be read as settings (%s) and could not be moved aside (%s); "
                     "leaving it untouched and saving no settings to it.\n",
                     file.c_str(), met.why.c_str(), met.moveFailure.c_str());
    }
    return met;
}

}  // namespace platform
