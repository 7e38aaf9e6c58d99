#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zedezedid {

// One log held until the channel has stored it. The byte buffers keep their
// storage once grown, so a freed slot costs no allocation when reused and the
// crash-time writer only ever reads ready, fully written bytes.
struct CrashBufferSlot {
    enum class State : int { Free, Writing, Ready };

    std::atomic<State> state{State::Free};
    // Fixed at set-up, before any crash can be written.
    std::string logFilePath;
    std::string tokenFilePath;
    std::vector<char> logData;
    std::vector<char> encryptedToken;
    std::string internalId;
    // Seconds since 1970 when the log was stored; 0 when free.
    double storedAt = 0;
};

// The copies of the logs prepared but not yet stored, written to one file per
// slot when the process crashes and replayed at the next launch.
class CrashTimeLogBuffer {
public:
    static constexpr int kSlotCount = 60;
    static constexpr char kLogExtension[] = "zscrasheslogbuffer";
    static constexpr char kTokenExtension[] = "targettoken";

    // Gives the slots their paths under `folder`, made private to the user
    // (0700) when missing; missing files are created empty (0600), existing
    // ones keep what a crashed run wrote until the replay.
    void setup(const std::string& folder);

    // Copies a serialized log into a free slot, or in place of the one stored
    // earliest (the lowest index on a tie) when all are taken. Empty data is
    // not buffered.
    void store(std::string_view logData, std::string_view encryptedToken, const std::string& internalId,
               double now);
    // Frees every slot holding `internalId`. Once the files were written by a
    // crash in this process, the slot's log file is deleted as well. Answers
    // the number of slots freed.
    int release(const std::string& internalId);

    // Async-signal-safe: writes every ready slot to its files (the others to
    // empty log files); allocates nothing, takes no lock. Meant for the crash
    // callback, while the process's other threads are stopped.
    void writeAtCrash();

    // Hands the contents of every non-empty log file in the folder to
    // `replay`, with the token file's text when there is one (then deleted),
    // and empties the log files.
    using ReplayHandler = std::function<void(const std::string& logData, const std::string* encryptedToken)>;
    void replayFiles(const ReplayHandler& replay) const;

    // Empties every non-empty log file in the folder.
    void emptyFiles() const;

    const CrashBufferSlot& slot(int index) const { return slots_[static_cast<std::size_t>(index)]; }

private:
    static void fill(CrashBufferSlot& slot, std::string_view logData, std::string_view encryptedToken,
                     const std::string& internalId, double now);

    std::string folder_;
    std::array<CrashBufferSlot, kSlotCount> slots_;
    std::atomic<bool> writtenAtCrash_{false};
    mutable std::mutex lock_;
};

}  // namespace zedezedid
