#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace support {

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& contents);
// Every name in `folder` and in the folders under it, relative to `folder`,
// in order; symbolic links are listed, never followed.
std::vector<std::filesystem::path> namesUnder(const std::filesystem::path& folder);

}  // namespace support
