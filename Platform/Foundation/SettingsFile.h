#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "Platform/Foundation/PropertyList.h"

namespace platform {

// The largest settings file read or written, in bytes. The application's own
// settings take a few kilobytes; a file a thousand times that is no file it
// wrote, and reading it, as every change reads it again, would hold the
// start and each change for seconds.
inline constexpr std::uint64_t kLargestSettingsFile = 4ull * 1024 * 1024;

// What stands at a settings file's place, read as settings.
struct SettingsFileRead {
    // The settings; nothing when the file is missing or cannot be read as
    // settings.
    std::optional<PlistDict> values;
    // Why what is there cannot be read as settings: not a regular file,
    // larger than kLargestSettingsFile, not to be opened or read, not an XML
    // property list, or one whose top level is no dictionary. Empty when the
    // settings were read or nothing is there.
    std::string unusable;
};

// Reads the settings file at `file` (links followed). An integer beyond 64
// signed bits reads as a real: settings written by other programs may hold
// unsigned ones. Never blocks on a pipe or device. Any thread.
SettingsFileRead readSettingsFile(const std::filesystem::path& file);

// A settings file met that could not be read as settings, and what became of
// it, for the person to be told.
struct UnreadableSettingsFile {
    std::filesystem::path file;
    // Why it could not be read as settings.
    std::string why;
    // Where it is kept now, unchanged; empty when it could not be moved.
    std::filesystem::path keptIn;
    // Why it could not be moved aside; empty when it was.
    std::string moveFailure;
};

// Renames what stands at `file` (a link itself, not what it leads to) to
// "<file>.damaged-<UTC time as 20260102T030405Z>", with "-2", "-3"... after a
// name already taken, so that its bytes stay as they were for whoever wants
// to look at or repair them, and the name is free for a fresh file. Never
// deletes or reads anything. One line on standard error says what became of
// it. `why` is why it could not be read as settings.
UnreadableSettingsFile setSettingsFileAside(const std::filesystem::path& file, std::string why);

}  // namespace platform
