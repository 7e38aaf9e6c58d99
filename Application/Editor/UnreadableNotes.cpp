#include "Application/Editor/UnreadableNotes.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/RegularFile.h"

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

// The names of a copy of `file` in `folder` (beside it, when not given),
// the first free one taken; `kept` is what the copy named so is, listed by
// `listing` before the copy takes the name.
platform::NewFileNaming copyNaming(const std::filesystem::path& file, const char* infix,
                                   std::optional<std::filesystem::path> folder,
                                   const KeptTextListing& listing,
                                   std::function<KeptNoteText(const std::filesystem::path&)> kept) {
    const std::filesystem::path in = folder.value_or(file.parent_path());
    const std::string base = file.filename().string() + infix + utcStamp();
    platform::NewFileNaming naming;
    naming.name = [in, base](int taken) {
        return taken == 0 ? in / base : in / (base + "-" + std::to_string(taken + 1));
    };
    // Whether the name last tried was put on the list by this keep: only
    // such a listing is taken off when the name is not had.
    auto listedHere = std::make_shared<bool>(false);
    if (listing.list) {
        naming.beforeNaming = [list = listing.list, kept, listedHere](const std::filesystem::path& name) {
            *listedHere = list(kept(name));
        };
    }
    if (listing.unlist) {
        naming.notNamed = [unlist = listing.unlist, kept, listedHere](const std::filesystem::path& name) {
            if (*listedHere) {
                unlist(kept(name));
            }
        };
    }
    return naming;
}

// The copy of `file` kept earlier in `folder` (beside it, when not given)
// under `infix` that is `size` bytes long and holds what `holdsTheBytes`
// looks for; nothing when there is none.
std::optional<std::filesystem::path> keptEarlier(
    const std::filesystem::path& file, std::uintmax_t size,
    const std::function<bool(const std::filesystem::path& copy)>& holdsTheBytes,
    const char* infix = kCopyInfix, std::optional<std::filesystem::path> in = std::nullopt) {
    const std::string prefix = file.filename().string() + infix;
    std::error_code status;
    const std::filesystem::path folder =
        in.value_or(file.has_parent_path() ? file.parent_path() : std::filesystem::path("."));
    for (std::filesystem::directory_iterator it(folder, status), end; !status && it != end;
         it.increment(status)) {
        if (!it->path().filename().string().starts_with(prefix)) {
            continue;
        }
        std::error_code sizeStatus;
        if (it->file_size(sizeStatus) != size || sizeStatus) {
            continue;
        }
        if (holdsTheBytes(it->path())) {
            return it->path();
        }
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> keptEarlier(const std::filesystem::path& file, const QByteArray& bytes,
                                                 const char* infix = kCopyInfix,
                                                 std::optional<std::filesystem::path> in = std::nullopt) {
    return keptEarlier(
        file, static_cast<std::uintmax_t>(bytes.size()),
        [&bytes](const std::filesystem::path& copy) { return readTextFile(copy).bytes == bytes; }, infix,
        std::move(in));
}

bool alreadyKept(const std::filesystem::path& file, const QByteArray& bytes) {
    return keptEarlier(file, bytes).has_value();
}

// Files of any size, outside the limit a note has: a record file may be
// larger than any note.
constexpr std::uint64_t kAnySize = std::numeric_limits<std::uint64_t>::max();
constexpr std::size_t kSlice = std::size_t(64) << 10;

// Whether the files at `a` and `b` hold the same bytes, read a slice at a
// time; a symbolic link at either is not followed.
bool sameBytes(const std::filesystem::path& a, const std::filesystem::path& b) {
    platform::RegularFileReader first(a, kAnySize, platform::FinalLink::Refuse);
    platform::RegularFileReader second(b, kAnySize, platform::FinalLink::Refuse);
    std::vector<char> one(kSlice);
    std::vector<char> other(kSlice);
    for (;;) {
        const auto got = first.read(one);
        if (!got) {
            return false;
        }
        std::size_t filled = 0;
        while (filled < *got) {
            const auto more = second.read(std::span(other).subspan(filled, *got - filled));
            if (!more || *more == 0) {
                return false;
            }
            filled += *more;
        }
        if (std::memcmp(one.data(), other.data(), *got) != 0) {
            return false;
        }
        if (*got == 0) {
            return second.read(std::span(other).first(1)) == std::optional<std::size_t>(0);
        }
    }
}

// Copies the file at `source` to a new file named by `naming` (mode 0600),
// a slice at a time; the copy, or nothing with the reason in `failure`, as
// when a symbolic link took the source's place (it is not followed).
std::optional<std::filesystem::path> copyFile(const std::filesystem::path& source,
                                              const platform::NewFileNaming& naming, std::string& failure) {
    platform::RegularFileReader reader(source, kAnySize, platform::FinalLink::Refuse);
    std::vector<char> slice(kSlice);
    std::optional<std::filesystem::path> copy = platform::writeNewFileAtomically(
        naming,
        [&](int fd) {
            for (;;) {
                const auto got = reader.read(slice);
                if (!got) {
                    errno = EIO;
                    return false;
                }
                if (*got == 0) {
                    return true;
                }
                if (!platform::writeAll(fd, std::string_view(slice.data(), *got))) {
                    return false;
                }
            }
        },
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, &failure);
    if (!copy && reader.failure() != platform::FileReadFailure::None) {
        failure = reader.reason();
    }
    return copy;
}

// Writes `bytes` to a new file named by `naming` (mode 0600); the file, or
// nothing with the reason in `failure`.
std::optional<std::filesystem::path> writeCopy(const platform::NewFileNaming& naming, const QByteArray& bytes,
                                               std::string& failure) {
    return platform::writeNewFileAtomically(
        naming,
        [&bytes](int fd) {
            return platform::writeAll(fd, std::string_view(bytes.constData(), bytes.size()));
        },
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, &failure);
}

// Held while copies are made beside a note, so that two callers never keep
// the same bytes twice.
std::mutex& keepingMutex() {
    static std::mutex mutex;
    return mutex;
}

// Writes `bytes` as "<name of file>.unsent-<UTC time>" (mode 0600) in the
// first of `folders` that takes them (beside `file`, when none are given).
// One line on standard error tells `what` happened and where the bytes are
// kept, or that they could not be; `keptNow`, when given, gets them as
// `kind`, with `why`. A copy with the same bytes in any of the folders
// counts as kept, whatever kept it, and nothing is said again;
// `keptBefore`, when given, gets where it is.
bool keepUnsentCopy(const std::filesystem::path& file, const QByteArray& bytes, const std::string& what,
                    KeptNoteText::Kind kind, std::optional<KeptNoteText>* keptNow,
                    const KeptTextListing& listing, const std::vector<std::filesystem::path>& folders = {},
                    const std::string& why = {}, std::optional<std::filesystem::path>* keptBefore = nullptr) {
    std::vector<std::filesystem::path> places = folders;
    if (places.empty()) {
        places.push_back(file.parent_path());
    }
    // A save under way and a pull may both keep the same typing, from
    // different threads: one keeps it, the other finds the copy.
    std::lock_guard lock(keepingMutex());
    for (const std::filesystem::path& folder : places) {
        if (std::optional<std::filesystem::path> copy = keptEarlier(file, bytes, kUnsentInfix, folder)) {
            if (keptBefore != nullptr) {
                *keptBefore = std::move(copy);
            }
            return true;
        }
    }
    std::string failure;
    for (const std::filesystem::path& folder : places) {
        const std::optional<std::filesystem::path> copy =
            writeCopy(copyNaming(file, kUnsentInfix, folder, listing,
                                 [&](const std::filesystem::path& name) {
                                     return KeptNoteText{file, name, why, kind};
                                 }),
                      bytes, failure);
        if (!copy) {
            continue;
        }
        if (keptNow != nullptr) {
            *keptNow = KeptNoteText{file, *copy, why, kind};
        }
        std::fprintf(stderr, "Scrivloom: %s; they are kept in %s\n", what.c_str(), copy->c_str());
        std::fflush(stderr);
        return true;
    }
    std::fprintf(stderr, "Scrivloom: %s; they could not be kept (%s)\n", what.c_str(), failure.c_str());
    std::fflush(stderr);
    return false;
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
                        std::optional<KeptNoteText>* keptNow, const KeptTextListing& listing) {
    // A note too large to open was never shown, so it is never written over;
    // nor is it read here to find out whether it is text.
    if (auto oversize = oversizeNote(file)) {
        if (refusal != nullptr) {
            *refusal = std::move(*oversize);
        }
        return false;
    }
    return keepUnreadableNote(file, readTextFile(file), refusal, keptNow, listing);
}

bool keepUnreadableNote(const std::filesystem::path& file, const TextFileRead& read, std::string* refusal,
                        std::optional<KeptNoteText>* keptNow, const KeptTextListing& listing) {
    const auto keptAs = [&file, &read](const std::filesystem::path& keptIn) {
        return KeptNoteText{file, keptIn, read.failure, KeptNoteText::Kind::Unreadable};
    };
    const auto kept = [&keptAs, keptNow](const std::filesystem::path& keptIn) {
        if (keptNow != nullptr) {
            *keptNow = keptAs(keptIn);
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
    std::lock_guard lock(keepingMutex());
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
        std::string failure;
        const std::optional<std::filesystem::path> copy =
            writeCopy(copyNaming(file, kCopyInfix, std::nullopt, listing, keptAs), *read.bytes, failure);
        if (!copy) {
            if (firstRefusal(file)) {
                report(file, read.failure,
                       "its bytes could not be kept (" + failure + "), so it is left alone");
            }
            return refuse("does not read as text and could not be kept aside (" + failure + ")");
        }
        report(file, read.failure, "its bytes are kept in " + copy->string());
        return kept(*copy);
    }
    // Through a symbolic link the file it points to is moved, not the link:
    // the next save writes through the link again.
    const std::filesystem::path source = platform::writeTarget(file).value_or(file);
    std::string failure;
    const std::optional<std::filesystem::path> moved = platform::moveToNewName(
        source, copyNaming(source, kCopyInfix, std::nullopt, listing, keptAs), &failure);
    if (!moved) {
        if (firstRefusal(file)) {
            report(file, read.failure, "it could not be moved aside (" + failure + "), so it is left alone");
        }
        return refuse("cannot be read and could not be moved aside (" + failure + ")");
    }
    report(file, read.failure, "it was moved to " + moved->string());
    return kept(*moved);
}

bool keepUnreadableRecord(const std::filesystem::path& file, const std::filesystem::path& source,
                          const std::filesystem::path& record, const std::string& why,
                          std::optional<KeptNoteText>* keptNow, const KeptTextListing& listing) {
    std::lock_guard lock(keepingMutex());
    const auto notKept = [&record, &why](const std::string& failure) {
        if (firstRefusal(record)) {
            std::fprintf(stderr, "Scrivloom: %s; what it holds could not be kept (%s)\n", why.c_str(),
                         failure.c_str());
            std::fflush(stderr);
        }
        return false;
    };
    std::error_code status;
    const auto type = std::filesystem::symlink_status(source, status).type();
    const bool link = type == std::filesystem::file_type::symlink;
    const auto keptAs = [&record, &why, link](const std::filesystem::path& keptIn) {
        return KeptNoteText{record, keptIn, why,
                            link ? KeptNoteText::Kind::LinkedRecord : KeptNoteText::Kind::UnreadableRecord};
    };
    const auto kept = [&why, &keptAs, keptNow, link](const std::filesystem::path& copy) {
        std::fprintf(stderr, "Scrivloom: %s; %s is kept in %s\n", why.c_str(),
                     link ? "the path it leads to" : "what it holds", copy.c_str());
        std::fflush(stderr);
        if (keptNow != nullptr) {
            *keptNow = keptAs(copy);
        }
        return true;
    };
    // A link in the record's place holds the path it leads to, and that is
    // what is kept: the file there is one of this machine's (or none), and a
    // copy of it beside the note would be a file the person never put there.
    if (link) {
        const std::filesystem::path target = std::filesystem::read_symlink(source, status);
        if (status) {
            return notKept(status.message());
        }
        const QByteArray place = QByteArray::fromStdString(target.string());
        if (alreadyKept(file, place)) {
            return true;
        }
        std::string failure;
        const std::optional<std::filesystem::path> copy =
            writeCopy(copyNaming(file, kCopyInfix, std::nullopt, listing, keptAs), place, failure);
        if (!copy) {
            return notKept(failure);
        }
        return kept(*copy);
    }
    // A folder, pipe or device in the record's place holds no bytes to keep,
    // and a file gone meanwhile none either.
    if (!status && type != std::filesystem::file_type::regular) {
        return true;
    }
    const std::uintmax_t size = std::filesystem::file_size(source, status);
    if (!status && keptEarlier(file, size, [&source](const std::filesystem::path& copy) {
            return sameBytes(copy, source);
        })) {
        return true;
    }
    std::string failure;
    const std::optional<std::filesystem::path> copy =
        copyFile(source, copyNaming(file, kCopyInfix, std::nullopt, listing, keptAs), failure);
    if (!copy) {
        return notKept(failure);
    }
    return kept(*copy);
}

bool keepUnsentNote(const std::filesystem::path& file, std::optional<KeptNoteText>* keptNow,
                    const KeptTextListing& listing) {
    const TextFileRead read = readTextFile(file);
    if (!read.bytes) {
        return !std::filesystem::exists(file);
    }
    return keepUnsentCopy(file, *read.bytes,
                          "the note " + file.string() + " had changes that never reached the sync folder",
                          KeptNoteText::Kind::UnsentChanges, keptNow, listing);
}

bool keepReplacedRecordText(const std::filesystem::path& file, const QString& text,
                            const std::vector<std::filesystem::path>& folders,
                            std::optional<KeptNoteText>* keptNow, const KeptTextListing& listing) {
    return keepUnsentCopy(file, text.toUtf8(),
                          "another machine's changes to the note " + file.string() +
                              " are replaced in the sync folder by changes made here while it was away",
                          KeptNoteText::Kind::ReplacedRecord, keptNow, listing, folders);
}

bool keepReplacedPulledText(const std::filesystem::path& file, const QString& text,
                            const std::vector<std::filesystem::path>& folders,
                            std::optional<KeptNoteText>* keptNow, const KeptTextListing& listing) {
    return keepUnsentCopy(file, text.toUtf8(),
                          "another machine's changes to the note " + file.string() +
                              " came while changes made here were on their way, and are replaced by them",
                          KeptNoteText::Kind::ReplacedPulledText, keptNow, listing, folders);
}

bool keepUnsavedText(const std::filesystem::path& file, const QString& text,
                     std::optional<KeptNoteText>* keptNow, const KeptTextListing& listing) {
    return keepUnsentCopy(file, text.toUtf8(),
                          "changes to the note " + file.string() +
                              " that were never saved are replaced by a text pulled from the sync folder",
                          KeptNoteText::Kind::UnsentChanges, keptNow, listing);
}

bool keepNotSavedText(const std::filesystem::path& file, const QString& text, const std::string& why,
                      const std::vector<std::filesystem::path>& folders, std::optional<KeptNoteText>* keptNow,
                      const KeptTextListing& listing, std::optional<std::filesystem::path>* keptBefore) {
    return keepUnsentCopy(file, text.toUtf8(),
                          "changes to the note " + file.string() + " could not be saved (" + why + ")",
                          KeptNoteText::Kind::NotSaved, keptNow, listing, folders, why, keptBefore);
}

}  // namespace scrivloom
