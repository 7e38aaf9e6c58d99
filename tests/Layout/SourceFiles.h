#pragma once

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace layout {

// Every C++ file (.cpp, .h) below the folders `tops` of the source root,
// as paths from the root, sorted.
inline std::vector<std::string> sourceFilesUnder(std::initializer_list<std::string_view> tops) {
    const std::filesystem::path root(SCRIVLOOM_SOURCE_DIR);
    std::vector<std::string> files;
    for (const std::string_view top : tops) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / top)) {
            const auto extension = entry.path().extension();
            if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h")) {
                files.push_back(std::filesystem::relative(entry.path(), root).generic_string());
            }
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace layout
