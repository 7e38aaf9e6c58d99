/*
 * Keeps one pasteboard as a file named after it in a per-user folder. Writes go through
 * writeFileAtomically with owner-only permissions, reads take the whole file back as UTF-8, and
 * clearing deletes the file.
 */
#include "Platform/AppKit/NamedPasteboard.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/PrivateDirectory.h"

namespace platform {

namespace fs = std::filesystem;

NamedPasteboard::NamedPasteboard(std::string name) : name_(std::move(name)) {
    // These names would point outside the pasteboards folder, or be cut short at a NUL when handed
    // to the file system.
    if (name_.empty() || name_ == "." || name_ == ".." || name_.find('/') != std::string::npos ||
        name_.find('\0') != std::string::npos) {
        std::fprintf(stderr, "Fatal error: not a pasteboard name: %s\n", name_.c_str());
        std::abort();
    }
}

fs::path NamedPasteboard::pasteboards() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // The leading-slash test turns away an unset, empty or relative XDG_RUNTIME_DIR in one step.
    if (runtime != nullptr && runtime[0] == '/') {
        return fs::path(runtime) / FileManager::applicationIdentifier() / "pasteboards";
    }
    return fs::path(FileManager::cachesDirectory()) / "pasteboards";
}

fs::path NamedPasteboard::path() const {
    return pasteboards() / name_;
}

bool NamedPasteboard::clearContents() {
    std::error_code error;
    fs::remove(path(), error);
    // Success is judged by what is left: a file that never existed counts as cleared, and the
    // error code keeps failures from throwing.
    return !fs::exists(path(), error);
}

bool NamedPasteboard::setString(const QString& text) {
    if (createPrivateDirectory(pasteboards())) {
        return false;
    }
    const QByteArray bytes = text.toUtf8();
    return writeFileAtomically(path(), std::string_view(bytes.constData(), bytes.size()),
                               fs::perms::owner_read | fs::perms::owner_write);
}

std::optional<QString> NamedPasteboard::string() const {
    std::ifstream file(path(), std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace platform
