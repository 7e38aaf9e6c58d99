#pragma once

#include <filesystem>

namespace support {

// Points XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_CACHE_HOME (and HOME) at fresh
// folders for the whole test program, so no test reads or writes the real
// user's settings or notes. Called by both test mains before any test runs.
// A process playing a part of a test (FreshProcess.h) and a death test's
// child keep the folders they inherited, those of the test that started them.
void isolateUserFolders();

// The folder that holds the isolated user folders.
const std::filesystem::path& isolatedHome();

}  // namespace support
