#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace platform::cloudkit {

// Watches one folder (inotify) on a thread of its own and reports every file
// in it that was written and closed, renamed into it, renamed out of it or
// deleted — the ways a sync tool or another writer replaces a file — and
// every symbolic link made in it, which is made whole and never written (a
// file just made is not reported: it is reported once written). When the
// system's event queue overflowed, events were lost: the callback then gets an
// empty name, once for the whole loss.
class FolderWatcher {
public:
    using Callback = std::function<void(const std::string& fileName)>;

    // Nothing when the folder cannot be watched (missing, no permission, no
    // watches left). `callback` runs on the watcher's thread.
    static std::unique_ptr<FolderWatcher> start(const std::filesystem::path& folder, Callback callback);

    // Stops the thread; no callback runs after this returns.
    ~FolderWatcher();
    FolderWatcher(const FolderWatcher&) = delete;
    FolderWatcher& operator=(const FolderWatcher&) = delete;

    const std::filesystem::path& folder() const { return folder_; }
    // False once the folder itself was deleted, moved or unmounted; a new
    // watcher is needed then.
    bool isWatching() const;

private:
    FolderWatcher(std::filesystem::path folder, int inotifyFd, int stopFd, Callback callback);
    void run();
    // Whether the entry `name` of the folder is a symbolic link now.
    bool isLink(const char* name) const;

    std::filesystem::path folder_;
    int inotifyFd_;
    int stopFd_;
    Callback callback_;
    std::atomic<bool> watching_{true};
    std::thread thread_;
};

}  // namespace platform::cloudkit
