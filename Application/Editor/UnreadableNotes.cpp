#include "Application/Editor/UnreadableNotes.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <set>
#include <string>
#include <system_error>

#include "Platform/Foundation/AtomicFile.h"

namespace scrivloom {
namespace {

constexpr const char* kCopyInfix = ".unreadable-";
constexpr const char* kUnsentInfix = ".unsent-";

std::string utcStamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm parts{};
    ::gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}

// A name beside `file` that is not taken yet.
std::filesystem::path freeCopyPath(const std::filesystem::path& file, const char* infix = kCopyInfix) {
    const std::string base = file.filename().string() + infix + utcStamp();
    std::filesystem::path candidate = file.parent_path() / base;
    std::error_code status;
    for (int n = 2; std::filesystem::exists(candidate, status); ++n) {
        candidate = file.parent_path() / (base + "-" + std::to_string(n));
    }
    return candidate;
}

bool alreadyKept(const std::filesystem::path& file, const QByteArray& bytes) {
    const std::string prefix = file.filename().string() + kCopyInfix;
    std::error_code status;
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    for (std::filesystem::directory_iterator it(folder, status), end; !status && it != end;
         it.increment(status)) {
        if (!it->path().filename().string().starts_with(prefix)) {
            continue;
        }
        std::error_code sizeStatus;
        if (it->file_size(sizeStatus) != static_cast<std::uintmax_t>(bytes.size()) || sizeStatus) {
            continue;
        }
        const TextFileRead copy = readTextFile(it->path());
        if (copy.bytes == bytes) {
            return true;
        }
    }
    return false;
}

// Writes `bytes` beside `file` as "<name>.unsent-<UTC time>" (mode 0600).
// One line on standard error tells `what` happened and where the bytes are
// kept, or that they could not be; `keptNow`, when given, gets them as `kind`.
bool keepUnsentCopy(const std::filesystem::path& file, const QByteArray& bytes, const std::string& what,
                    KeptNoteText::Kind kind, std::optional<KeptNoteText>* keptNow) {
    const std::filesystem::path copy = freeCopyPath(file, kUnsentInfix);
    std::string failure;
    const bool kept = platform::writeFileAtomically(
        copy, std::string_view(bytes.constData(), bytes.size()),
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, &failure);
    if (kept) {
        if (keptNow != nullptr) {
            *keptNow = KeptNoteText{file, copy, {}, kind};
        }
        std::fprintf(stderr, "Scrivloom: %s; they are kept in %s\n", what.c_str(), copy.c_str());
    } else {
        std::fprintf(stderr, "Scrivloom: %s; they could not be kept (%s)\n", what.c_str(), failure.c_str());
    }
    std::fflush(stderr);
    return kept;
}

void report(const std::filesystem::path& file, const std::string& why, const std::string& outcome) {
    std::fprintf(stderr, "Scrivloom: the note file %s cannot be read as text (%s); %s\n", file.c_str(),
                 why.c_str(), outcome.c_str());
    std::fflush(stderr);
}

// Paths reported as never to be written over, so that each is reported once.
bool firstRefusal(const std::filesystem::path& file) {
    static std::mutex mutex;
    static std::set<std::filesystem::path> refused;
    std::lock_guard lock(mutex);
    return refused.insert(file).second;
}

}  // namespace

bool keepUnreadableNote(const std::filesystem::path& file, std::string* refusal,
                        std::optional<KeptNoteText>* keptNow) {
    // A note too large to open was never shown, so it is never written over;
    // nor is it read here to find out whether it is text.
    if (auto oversize = oversizeNote(file)) {
        if (refusal != nullptr) {
            *refusal = std::move(*oversize);
        }
        return false;
    }
    return keepUnreadableNote(file, readTextFile(file), refusal, keptNow);
}

bool keepUnreadableNote(const std::filesystem::path& file, const TextFileRead& read, std::string* refusal,
                        std::optional<KeptNoteText>* keptNow) {
    const auto kept = [&file, &read, keptNow](const std::filesystem::path& keptIn) {
        if (keptNow != nullptr) {
            *keptNow = KeptNoteText{file, keptIn, read.failure, KeptNoteText::Kind::Unreadable};
        }
        return true;
    };
    const auto refuse = [&file, refusal](const std::string& why) {
        if (refusal != nullptr) {
            *refusal = file.string() + " " + why;
        }
        return false;
    };
    if (read.text) {
        return true;
    }
    // A load on the main thread and a fetched text written on the store's
    // queue may meet here; one of them keeps the bytes, the other sees the copy.
    static std::mutex keeping;
    std::lock_guard lock(keeping);
    std::error_code status;
    const auto kind = std::filesystem::status(file, status).type();
    if (kind == std::filesystem::file_type::not_found) {
        return true;
    }
    if (kind != std::filesystem::file_type::regular) {
        if (firstRefusal(file)) {
            report(file, read.failure, "it is not a regular file and is left alone");
        }
        return refuse(kind == std::filesystem::file_type::directory ? "is a folder, not a file"
                      : kind == std::filesystem::file_type::fifo    ? "is a pipe, not a file"
                                                                    : "is not a regular file");
    }
    if (read.bytes) {
        if (alreadyKept(file, *read.bytes)) {
            return true;
        }
        const std::filesystem::path copy = freeCopyPath(file);
        std::string failure;
        if (!platform::writeFileAtomically(
                copy, std::string_view(read.bytes->constData(), read.bytes->size()),
                std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, &failure)) {
            if (firstRefusal(file)) {
                report(file, read.failure,
                       "its bytes could not be kept (" + failure + "), so it is left alone");
            }
            return refuse("does not read as text and could not be kept aside (" + failure + ")");
        }
        report(file, read.failure, "its bytes are kept in " + copy.string());
        return kept(copy);
    }
    const std::filesystem::path moved = freeCopyPath(file);
    std::filesystem::rename(file, moved, status);
    if (status) {
        if (firstRefusal(file)) {
            report(file, read.failure,
                   "it could not be moved aside (" + status.message() + "), so it is left alone");
        }
        return refuse("cannot be read and could not be moved aside (" + status.message() + ")");
    }
    report(file, read.failure, "it was moved to " + moved.string());
    return kept(moved);
}

bool keepUnsentNote(const std::filesystem::path& file, std::optional<KeptNoteText>* keptNow) {
    const TextFileRead read = readTextFile(file);
    if (!read.bytes) {
        return !std::filesystem::exists(file);
    }
    return keepUnsentCopy(file, *read.bytes,
                          "the note " + file.string() + " had changes that never reached the sync folder",
                          KeptNoteText::Kind::UnsentChanges, keptNow);
}

bool keepReplacedRecordText(const std::filesystem::path& file, const QString& text,
                            std::optional<KeptNoteText>* keptNow) {
    return keepUnsentCopy(file, text.toUtf8(),
                          "another machine's changes to the note " + file.string() +
                              " are replaced in the sync folder by changes made here while it was away",
                          KeptNoteText::Kind::ReplacedRecord, keptNow);
}

bool keepReplacedPulledText(const std::filesystem::path& file, const QString& text,
                            std::optional<KeptNoteText>* keptNow) {
    return keepUnsentCopy(file, text.toUtf8(),
                          "another machine's changes to the note " + file.string() +
                              " came while it was held and are replaced by the edit that ended the hold",
                          KeptNoteText::Kind::ReplacedPulledText, keptNow);
}

bool keepUnsavedText(const std::filesystem::path& file, const QString& text,
                     std::optional<KeptNoteText>* keptNow) {
    return keepUnsentCopy(file, text.toUtf8(),
                          "changes to the note " + file.string() +
                              " that were never saved are replaced by a text pulled from the sync folder",
                          KeptNoteText::Kind::UnsentChanges, keptNow);
}

}  // namespace scrivloom
