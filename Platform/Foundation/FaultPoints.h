#pragma once

#include <filesystem>

namespace platform::faults {

// Named places in the writing of a file where a test can make the write fail
// as the disk would, or take what is on disk at that moment as a crash there
// would leave it. Every file the program replaces whole passes them
// (writeFileAtomically, and writeNewFileAtomically for a file that must not
// replace one): the note's saves, the sync records, the kept copies
// and the settings that list them.
//
// Off unless a test installs a hook: then each point costs one load of an
// atomic pointer. The hook runs on the thread that writes, and must be safe to
// call from any thread.
enum class Point {
    // The temporary file is made; its bytes are not written yet.
    Write,
    // The temporary file is whole; it is not renamed over the file yet.
    Rename,
    // The file is replaced; the write is about to answer success.
    Renamed,
};

// Answers 0 to go on, or an errno value that the write at `point` of `file`
// (the file it replaces, never the temporary one) then fails with. At Renamed
// the answer is not heeded: the file is already replaced.
using Hook = int (*)(Point point, const std::filesystem::path& file);

// Installs `hook` (null: none). Tests only.
void setHook(Hook hook);

// What the installed hook answers at `point` of `file`; 0 without one.
int at(Point point, const std::filesystem::path& file);

}  // namespace platform::faults
