#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/RegularFile.h"

namespace platform::PropertyList {

// readFile, telling in `failure` what kept the file itself from being read:
// Missing, NotRegular, TooLarge or Unreadable (RegularFile.h), or None when
// it was read and any failure is the document's own (not XML, bad values,
// too deep). For a reader that must tell a file it could not open for the
// moment (no descriptor free, an I/O error) from a damaged one. Any thread.
std::optional<PlistValue> readFile(const std::filesystem::path& path, ReadOptions options, std::string* error,
                                   FileReadFailure* failure);

}  // namespace platform::PropertyList
