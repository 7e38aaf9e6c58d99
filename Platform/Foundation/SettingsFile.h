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
    enum class Outcome {
        // The settings were read: `values`.
        Read,
        // Nothing is there.
        Missing,
        // It was looked at and holds no settings: not a regular file (a
        // folder, device, pipe, socket or a loop of links), larger than
        // kLargestSettingsFile, not an XML property list, or one whose top
        // level is no dictionary. Reading it again would answer the same, so
        // it may be set aside.
        Unusable,
        // The system would not let it be read (open or read failed for want
        // of a free descriptor, of permission, of memory, for an I/O
        // error...). It may well hold good settings: it is neither to be
        // set aside nor written over.
        Unreadable,
    };
    Outcome outcome = Outcome::Missing;
    std::optional<PlistDict> values;
    // Why it is Unusable or Unreadable, one line; empty otherwise.
    std::string why{};
};

// Reads the settings file at `file` (links followed). An integer beyond 64
// signed bits reads as a real: settings written by other programs may hold
// unsigned ones. Never blocks on a pipe or device. Any thread.
SettingsFileRead readSettingsFile(const std::filesystem::path& file);

// What the person is to be told of the settings file, and what became of it.
struct SettingsFileNotice {
    enum class Kind {
        // Read and found Unusable (`why`): moved to `keptIn`, or, when it
        // could not be moved (`moveFailure`), left where it is with no
        // settings written for the rest of the run.
        SetAside,
        // The system would not let it be read (`why`): left as it is with
        // nothing written over it; the changes meanwhile are kept for the
        // run and written with the first change that finds it readable.
        Unreadable,
        // The settings would make a file larger than kLargestSettingsFile
        // (`why`): not written, so the file keeps what it had; the changes
        // are kept for the run and written once the settings are smaller.
        TooLargeToWrite,
    };
    Kind kind = Kind::SetAside;
    std::filesystem::path file{};
    std::string why{};
    // Met when the settings were first read (they then start empty, or
    // with the registered defaults only), rather than by a change saved.
    bool atStart = false;
    // SetAside: where it is kept now, unchanged; empty when it could not
    // be moved, and why not.
    std::filesystem::path keptIn{};
    std::string moveFailure{};
    // SetAside by a change: whether that change's settings were then
    // written in its place, and why not when they were not. Nothing is
    // written at the start.
    bool replaced = false;
    std::string replaceFailure{};
};

// Renames what stands at `file` (a link itself, not what it leads to) to
// "<file>.damaged-<UTC time as 20260102T030405Z>", with "-2", "-3"... after a
// name already taken, so that its bytes stay as they were for whoever wants
// to look at or repair them, and the name is free for a fresh file. Never
// deletes or reads anything. One line on standard error says what became of
// it. `why` is why it holds no settings (SettingsFileRead::Unusable only:
// what could not be read at all is never to be moved).
SettingsFileNotice setSettingsFileAside(const std::filesystem::path& file, std::string why);

}  // namespace platform
