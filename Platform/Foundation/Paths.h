#pragma once

#include <string>

namespace platform {

// The application's folders, following the XDG base-directory rules (a base
// variable that is unset, empty or not an absolute path falls back to its
// place under $HOME). Each call does the work again (nothing is cached), so a
// folder deleted while the application runs comes back on the next request.
// Missing folders above the application's folder are created 0700 as well.
namespace FileManager {

// "org.scrivloom.Scrivloom": the folder name under every base directory.
const std::string& applicationIdentifier();

// $XDG_DATA_HOME/org.scrivloom.Scrivloom (~/.local/share when unset), created
// 0700 with intermediate folders on every call. A failure to create it prints
// "Could note create App Support directory: " and the error to standard output
// and the path is answered all the same.
std::string applicationSupportDirectory();

// "scripts" in the application's folder, created the same way.
std::string scriptsDirectory();

// $XDG_CACHE_HOME/org.scrivloom.Scrivloom (~/.cache when unset), created 0700.
// A failure prints "Could not create Caches directory: " and the error.
std::string cachesDirectory();

// $XDG_CONFIG_HOME/org.scrivloom.Scrivloom (~/.config when unset), created 0700.
// A failure prints "Could not create configuration directory: " and the error.
std::string configDirectory();

}  // namespace FileManager
}  // namespace platform
