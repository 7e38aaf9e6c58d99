/*
 * Watches a folder with inotify. start() opens a non-blocking inotify descriptor watching the
 * folder, plus an eventfd used only to stop. The constructor starts a thread in run(), which polls
 * both descriptors and turns each inotify event into a callback or into clearing watching_, the
 * flag isWatching() reads. The destructor signals the eventfd and joins the thread before closing
 * both descriptors, so no callback runs and no closed descriptor is polled afterwards.
 */
#include "Platform/CloudKit/FolderWatcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>

#include "Platform/Foundation/ThreadStartHook.h"

namespace platform::cloudkit {
namespace {

// Events reported by file name. IN_CREATE is watched too, but reported only for symbolic links.
constexpr std::uint32_t kChanges = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE;
// The folder itself went away: the watch ends.
constexpr std::uint32_t kGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;

}  // namespace

std::unique_ptr<FolderWatcher> FolderWatcher::start(const std::filesystem::path& folder, Callback callback) {
    const int inotifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotifyFd < 0) {
        return nullptr;
    }
    // With IN_ONLYDIR a path that is not a directory fails here, so start answers nothing.
    if (::inotify_add_watch(inotifyFd, folder.c_str(),
                            kChanges | IN_CREATE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR) < 0) {
        ::close(inotifyFd);
        return nullptr;
    }
    // On failure the inotify descriptor is closed so it does not leak.
    const int stopFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (stopFd < 0) {
        ::close(inotifyFd);
        return nullptr;
    }
    // Uses new because the constructor is private, which std::make_unique cannot reach.
    return std::unique_ptr<FolderWatcher>(new FolderWatcher(folder, inotifyFd, stopFd, std::move(callback)));
}

FolderWatcher::FolderWatcher(std::filesystem::path folder, int inotifyFd, int stopFd, Callback callback)
    : folder_(std::move(folder)), inotifyFd_(inotifyFd), stopFd_(stopFd), callback_(std::move(callback)) {
    thread_ = std::thread([this] { run(); });
}

FolderWatcher::~FolderWatcher() {
    const std::uint64_t one = 1;
    // Retries only when interrupted. A nonzero eventfd counter makes stopFd_ readable, which wakes
    // poll in run().
    while (::write(stopFd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
    thread_.join();
    ::close(inotifyFd_);
    ::close(stopFd_);
}

bool FolderWatcher::isLink(const char* name) const {
    // lstat does not follow the link, so this tests the entry itself. An entry already removed
    // answers false.
    struct stat standing {};
    return ::lstat((folder_ / name).c_str(), &standing) == 0 && S_ISLNK(standing.st_mode);
}

bool FolderWatcher::isWatching() const {
    return watching_.load();
}

void FolderWatcher::run() {
    platform::runThreadStartHook();
    // Aligned so that event headers can be read in place.
    alignas(inotify_event) std::array<char, 16 * 1024> buffer{};
    while (true) {
        std::array<pollfd, 2> fds{{{inotifyFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}}};
        // A timeout of -1 waits with no limit. Any failure other than an interruption ends the
        // thread and marks the watch inactive.
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            watching_ = false;
            return;
        }
        // The stop signal is checked before reading, so events still queued when the destructor
        // signals are dropped.
        if (fds[1].revents != 0) {
            return;
        }
        const ssize_t length = ::read(inotifyFd_, buffer.data(), buffer.size());
        if (length <= 0) {
            continue;
        }
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + offset);
            // Each record is a header followed by len bytes of padded name. For example, len 16
            // advances the offset by sizeof(inotify_event) + 16.
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if ((event->mask & IN_Q_OVERFLOW) != 0) {
                callback_(std::string());
            } else if ((event->mask & kGone) != 0) {
                watching_ = false;
            } else if ((event->mask & kChanges) != 0 && event->len > 0) {
                callback_(std::string(event->name));
            } else if ((event->mask & IN_CREATE) != 0 && event->len > 0 && isLink(event->name)) {
                callback_(std::string(event->name));
            }
        }
    }
}

}  // namespace platform::cloudkit
