/*
 * Keeps a fixed array of slots holding serialized logs so that a crash can write them to disk and
 * the next launch can send them again. setup gives each slot a log file and a token file in one
 * folder, and creates the log files without truncating them. Under a mutex, store copies a log
 * into a free slot or over the earliest stored one, and release frees the slots that match an
 * internal id. writeAtCrash runs inside a signal handler, so it takes no lock and reads only slots
 * whose atomic state is Ready. At the next launch, replayFiles hands each non-empty file to a
 * callback and then empties it, while emptyFiles only empties them.
 */
#include "ZedEzedidCrashes/Internals/Buffer/CrashTimeLogBuffer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <system_error>

#include "ZedEzedid/Internals/Util/ZEDELogger.h"
#include "ZedEzedidCrashes/Internals/Util/ZEDECrashesLogTag.h"

namespace zedezedid {
namespace {

// Owner-only permissions: files can be read and written only by their owner, and the folder can be
// used only by its owner.
constexpr mode_t kFileMode = 0600;
constexpr mode_t kFolderMode = 0700;

// The full write loop: a short write or an interrupted one goes on with the
// rest. Async-signal-safe.
void writeAll(int fd, const char* bytes, std::size_t length) {
    // Example: a 100-byte write that returns 60 moves `bytes` forward by 60 and loops again with
    // 40 left; EINTR retries with the same pointer and length.
    while (length > 0) {
        const ssize_t written = write(fd, bytes, length);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            // On any other error the remaining bytes are given up without a report, because the
            // void callers have nothing to report to.
            return;
        }
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
}

void writeFileAtCrash(const char* path, const char* bytes, std::size_t length) {
    // O_TRUNC removes the tail that an earlier, longer write for this slot would leave. O_CREAT
    // recreates a file that release unlinked.
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kFileMode);
    if (fd < 0) {
        // If the file cannot be opened, this slot is simply not saved for this crash.
        return;
    }
    writeAll(fd, bytes, length);
    close(fd);
}

// There is no O_CREAT, so a missing file stays missing; an existing one is cut to zero length.
void truncateFile(const std::filesystem::path& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd >= 0) {
        close(fd);
    }
}

// A missing or unreadable file gives an empty string, which replayFiles treats as nothing to
// replay.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// replace_extension adds the dot itself: "/d/3.zscrasheslogbuffer" becomes "/d/3.targettoken".
std::filesystem::path tokenPathFor(const std::filesystem::path& logPath) {
    std::filesystem::path tokenPath = logPath;
    tokenPath.replace_extension(CrashTimeLogBuffer::kTokenExtension);
    return tokenPath;
}

// The log files of `folder`, in listing order; none, with `error` set, when
// the folder cannot be read.
std::vector<std::filesystem::path> logFilesIn(const std::string& folder, std::error_code& error) {
    std::vector<std::filesystem::path> files;
    // With an error_code, a folder that cannot be read yields the end iterator, so the loop runs
    // zero times.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        // extension() includes the leading dot, hence the prefix. Token files do not match, so
        // they are never listed as logs.
        if (entry.path().extension() == std::string(".") + CrashTimeLogBuffer::kLogExtension) {
            files.push_back(entry.path());
        }
    }
    return files;
}

}  // namespace

void CrashTimeLogBuffer::setup(const std::string& folder) {
    std::lock_guard guard(lock_);
    // The folder is recorded even if creating it fails below, so replayFiles and emptyFiles still
    // list it.
    folder_ = folder;
    if (mkdir(folder.c_str(), kFolderMode) != 0 && errno != EEXIST) {
        // Returning here leaves the slot paths as they were, which is empty on a first call, and
        // writeAtCrash then skips every slot.
        return;
    }
    // mkdir's mode applies only to a new folder and is masked by the umask, so chmod tightens an
    // existing folder as well.
    chmod(folder.c_str(), kFolderMode);
    for (int index = 0; index < kSlotCount; ++index) {
        CrashBufferSlot& slot = slots_[static_cast<std::size_t>(index)];
        slot.logFilePath = folder + "/" + std::to_string(index) + "." + kLogExtension;
        slot.tokenFilePath = tokenPathFor(slot.logFilePath).string();
        // There is no O_TRUNC: a file a crashed run wrote keeps its bytes until replayFiles reads
        // them. fchmod resets the mode of a file that already existed.
        const int fd = open(slot.logFilePath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, kFileMode);
        if (fd >= 0) {
            fchmod(fd, kFileMode);
            close(fd);
        }
    }
}

// Writing marks the slot before the vectors change and Ready only after. A crash in the middle
// therefore finds a non-Ready slot and empties its file instead of writing half-copied bytes.
// assign reuses the vectors' existing capacity.
void CrashTimeLogBuffer::fill(CrashBufferSlot& slot, std::string_view logData,
                              std::string_view encryptedToken, const std::string& internalId, double now) {
    slot.state.store(CrashBufferSlot::State::Writing, std::memory_order_release);
    slot.logData.assign(logData.begin(), logData.end());
    slot.encryptedToken.assign(encryptedToken.begin(), encryptedToken.end());
    slot.internalId = internalId;
    slot.storedAt = now;
    slot.state.store(CrashBufferSlot::State::Ready, std::memory_order_release);
}

void CrashTimeLogBuffer::store(std::string_view logData, std::string_view encryptedToken,
                               const std::string& internalId, double now) {
    // Empty data returns before taking the lock.
    if (logData.empty()) {
        return;
    }
    std::lock_guard guard(lock_);
    // Worked case: with all slots taken and storedAt 5, 3, 3, strict `>` stops at index 1, the
    // first of the tied minimum. The scan ends at the first Free slot, even one that comes after
    // taken slots.
    double oldest = std::numeric_limits<double>::max();
    std::size_t oldestIndex = 0;
    for (std::size_t index = 0; index < slots_.size(); ++index) {
        CrashBufferSlot& slot = slots_[index];
        if (slot.state.load(std::memory_order_relaxed) == CrashBufferSlot::State::Free) {
            fill(slot, logData, encryptedToken, internalId, now);
            ZEDELogVerbose(kZEDECrashesLogTag, [] { return std::string("Found an empty buffer position."); });
            return;
        }
        if (oldest > slot.storedAt) {
            oldest = slot.storedAt;
            oldestIndex = index;
            ZEDELogVerbose(kZEDECrashesLogTag, [&] {
                return "Remembering index " + std::to_string(oldestIndex) + " for oldest timestamp " +
                       std::to_string(oldest) + ".";
            });
        }
    }
    ZEDELogVerbose(kZEDECrashesLogTag, [] {
        return std::string("Reached end of buffer. Next step is overwriting the oldest one.");
    });
    fill(slots_[oldestIndex], logData, encryptedToken, internalId, now);
    ZEDELogVerbose(kZEDECrashesLogTag,
                   [&] { return "Overwrote buffered log at index " + std::to_string(oldestIndex) + "."; });
}

int CrashTimeLogBuffer::release(const std::string& internalId) {
    // Free slots have an empty internalId, so an empty id could only match cleared slots; it is
    // rejected before the lock.
    if (internalId.empty()) {
        return 0;
    }
    std::lock_guard guard(lock_);
    int released = 0;
    for (CrashBufferSlot& slot : slots_) {
        if (slot.state.load(std::memory_order_relaxed) != CrashBufferSlot::State::Ready ||
            slot.internalId != internalId) {
            continue;
        }
        // This uses the same Writing bracket as fill, so a crash during the clear writes an empty
        // file for this slot.
        slot.state.store(CrashBufferSlot::State::Writing, std::memory_order_release);
        slot.logData.clear();
        slot.encryptedToken.clear();
        slot.internalId.clear();
        slot.storedAt = 0;
        slot.state.store(CrashBufferSlot::State::Free, std::memory_order_release);
        ++released;
        // Once writeAtCrash has run in this process, the slot's file may hold this log. Unlinking
        // it keeps the next launch from replaying a log the channel has already taken.
        if (writtenAtCrash_.load(std::memory_order_acquire)) {
            unlink(slot.logFilePath.c_str());
            ZEDELogVerbose(kZEDECrashesLogTag,
                           [&slot] { return "Deleted crash buffer file: " + slot.logFilePath + "."; });
        }
    }
    return released;
}

void CrashTimeLogBuffer::writeAtCrash() {
    // The flag is set first so that a release running after the crash write also deletes the file
    // it frees.
    writtenAtCrash_.store(true, std::memory_order_release);
    for (const CrashBufferSlot& slot : slots_) {
        // A slot has no path when setup never ran or failed.
        if (slot.logFilePath.empty()) {
            continue;
        }
        if (slot.state.load(std::memory_order_acquire) != CrashBufferSlot::State::Ready) {
            // A slot that is not Ready gets an empty log file, so nothing left in that file from
            // before is replayed.
            writeFileAtCrash(slot.logFilePath.c_str(), nullptr, 0);
            continue;
        }
        writeFileAtCrash(slot.logFilePath.c_str(), slot.logData.data(), slot.logData.size());
        // A token file is written only when a token was buffered.
        if (!slot.encryptedToken.empty()) {
            writeFileAtCrash(slot.tokenFilePath.c_str(), slot.encryptedToken.data(),
                             slot.encryptedToken.size());
        }
    }
}

void CrashTimeLogBuffer::replayFiles(const ReplayHandler& replay) const {
    // The lock is held while `replay` runs, so the callback must not call back into this buffer.
    std::lock_guard guard(lock_);
    std::error_code listError;
    // A folder that cannot be listed replays nothing; listError is not reported here.
    for (const std::filesystem::path& logPath : logFilesIn(folder_, listError)) {
        const std::string logData = readFile(logPath);
        if (!logData.empty()) {
            const std::filesystem::path tokenPath = tokenPathFor(logPath);
            std::error_code error;
            if (std::filesystem::exists(tokenPath, error)) {
                const std::string token = readFile(tokenPath);
                // The token file is removed before the callback, once its text has been read.
                std::filesystem::remove(tokenPath, error);
                replay(logData, &token);
            } else {
                replay(logData, nullptr);
            }
        }
        // Every listed file is emptied after being handed over, empty ones included, so a second
        // call replays nothing.
        truncateFile(logPath);
    }
}

void CrashTimeLogBuffer::emptyFiles() const {
    std::lock_guard guard(lock_);
    std::error_code listError;
    const auto files = logFilesIn(folder_, listError);
    if (listError) {
        ZEDELogError(kZEDECrashesLogTag, [&] {
            return "Couldn't get files in the directory \"" + folder_ + "\": " + listError.message();
        });
        return;
    }
    for (const std::filesystem::path& logPath : files) {
        std::error_code error;
        // On error, file_size returns the maximum uintmax_t value, which is also greater than 0;
        // the `!error` check keeps that case from truncating.
        if (std::filesystem::file_size(logPath, error) > 0 && !error) {
            truncateFile(logPath);
        }
    }
}

}  // namespace zedezedid
