#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/SettingsFile.h"

namespace platform {

// Settings with two domains: the registration domain (defaults registered at
// start, never written) and the persistent domain (what the user changed, kept
// in an XML property list). A value set in the persistent domain hides the
// registered one. Typed getters convert the way users of settings expect:
// true reads as integer 1, the string "12" as integer 12, missing as 0/""/false
// (the full table is in PlistConversions.h).
// The file is read once, when the object is made; an integer in it beyond
// 64 signed bits reads as a real. After every change the file is written
// again, atomically, mode 0600 in a 0700 folder (an existing file behind a
// symbolic link is written through the link and keeps its mode): under a
// lock on the folder, the file as it is now is read again and this process's
// changes are put over it, so that two processes sharing it lose none of
// each other's changes. Whatever stands in the file's place and was read
// and found to hold no settings (readSettingsFile: Unusable: damaged, too
// large, not a regular file), met at the start or by a write, is never
// written over: it is set aside unchanged (setSettingsFileAside) before
// anything is written. At the start the settings then start empty; a write
// puts this process's settings in its place. One that cannot even be moved
// is left where it is and no settings are written for the rest of the run.
// A file the system would not let be read (Unreadable: no descriptor free,
// permissions, an I/O error) may hold good settings: it is left where it is
// and nothing is written over it; at the start the settings start empty,
// and the changes are kept in memory and written, with the file's own
// settings under them, by the first change that finds the file readable
// again. While the settings would make a file larger than
// kLargestSettingsFile, changes stay in memory and are not written, so the
// file on disk is always one the next start reads. Each of these is told
// to the person (setNoticeHandler), a failed write once for a run of
// failures of its kind, and said in one line on standard error.
// A value set with setValueSavingLater is in memory at once but reaches the
// file from a thread of this object's own, so the caller never waits for the
// disk; flush() waits until it is there, as does the end of the object (and
// resetStandard for the shared one), so such values survive a normal end of
// the process. The file is only ever replaced whole, from whichever thread.
// Safe to use from any thread; observers run on the thread that changed the value.
class UserDefaults {
public:
    // The application's settings file, "Defaults.plist" in
    // $XDG_CONFIG_HOME/org.scrivloom.Scrivloom/ (~/.config when unset).
    static UserDefaults& standard();
    // Forgets the shared instance so the next standard() reads the file again
    // (tests that play a second start of the application). The old instance
    // is kept alive, so references to it stay valid, but it is no longer the
    // shared one.
    static void resetStandard();
    // Waits until what the shared instance was asked to save later is in its
    // file; nothing when no part of the process asked for the shared
    // instance (its file is then not even read).
    static void flushStandard();

    explicit UserDefaults(std::filesystem::path file);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // Adds `defaults` to the registration domain, replacing values registered
    // earlier under the same keys. Observers are not told.
    void registerDefaults(const PlistDict& defaults);

    std::optional<PlistValue> objectForKey(const std::string& key) const;
    std::int64_t integerForKey(const std::string& key) const;
    double doubleForKey(const std::string& key) const;
    bool boolForKey(const std::string& key) const;
    // Strings, and numbers as their decimal text; nothing for other types.
    std::optional<std::string> stringForKey(const std::string& key) const;
    // Every key with its value as objectForKey answers it: the registered
    // values overlaid with the persistent ones.
    PlistDict dictionaryRepresentation() const;

    void setValue(const PlistValue& value, const std::string& key);
    // The same, with the file written later on this object's own thread: for
    // a value set on a path that a user waits on (a command's run counter).
    // Values set so in quick succession reach the file together.
    void setValueSavingLater(const PlistValue& value, const std::string& key);
    // Returns once every change made before the call is in the file, or has
    // failed to get there.
    void flush();
    void setInteger(std::int64_t value, const std::string& key) { setValue(PlistValue(value), key); }
    void setBool(bool value, const std::string& key) { setValue(PlistValue(value), key); }
    void setDouble(double value, const std::string& key) { setValue(PlistValue(value), key); }
    void setString(const std::string& value, const std::string& key) { setValue(PlistValue(value), key); }
    // Setting a "nothing" value is the same as removing the key.
    void removeObject(const std::string& key);
    // Adds `amount` to the integer value of `key` (as integerForKey reads it)
    // and stores the result, all under one lock so concurrent counters lose no
    // step. The sum stops at the 64-bit limits instead of wrapping. Answers
    // the stored value.
    std::int64_t incrementInteger(const std::string& key, std::int64_t amount = 1);

    // Runs `callback` after every change of `key` (set or removed), on the
    // changing thread and outside any lock of this object, so the callback may
    // read or change settings. The observation lasts as long as the returned
    // token is kept; the token may outlive this object.
    using ObservationToken = std::shared_ptr<void>;
    [[nodiscard]] ObservationToken observe(const std::string& key, std::function<void()> callback);

    const std::filesystem::path& file() const { return file_; }

    using NoticeHandler = std::function<void(const SettingsFileNotice& notice)>;
    // Hands `handler` what the person is to be told of the settings file: at
    // once (on the calling thread) what was met before any handler was
    // handed, at the start say, then each as it is met, on the thread whose
    // change met it, outside any lock of this object. Each is handed to one
    // handler, once. An empty handler stops it; those met meanwhile wait for
    // the next one.
    void setNoticeHandler(NoticeHandler handler);

private:
    struct Observer;
    // Why the last write failed, so that a run of failures of one kind is
    // said once; None once a write succeeded.
    enum class Failing { None, Unreadable, TooLarge, Other };
    struct WriteAttempt {
        // What was written; nothing when the write failed.
        std::optional<PlistDict> written;
        Failing failure = Failing::Other;
        std::string error;
        // What stood in the file's place and was set aside first.
        std::optional<SettingsFileNotice> setAside;
    };

    void load();
    // Sets the file aside (setSettingsFileAside); one that cannot be moved
    // blocks writes. Called under writeMutex_, or while the object is being
    // made.
    SettingsFileNotice setAside(std::string why);
    // Keeps `notice` until it is told.
    void keep(SettingsFileNotice notice);
    // Hands what was met and not yet told to the handler, when there is one.
    void tellNotices();
    // Stores what `makeValue` answers (called under mutex_; nothing removes
    // the key) in the persistent domain, writes the file when that changed
    // something, then tells the key's observers.
    void update(const std::string& key, const std::function<PlistValue()>& makeValue, bool later = false);
    void persist(std::uint64_t generation);
    // What persist does under writeMutex_.
    void write(std::uint64_t generation);
    // Says a failed write once for a run of failures of its kind: on
    // standard error, and to the person when it is one they are to know of
    // and was not told with a file set aside.
    void reportFailure(const WriteAttempt& attempt);
    // Hands `generation` to the saving thread, starting it when needed.
    void persistLater(std::uint64_t generation);
    void saveLaterUntilClosed();
    // Writes the file as it now is on disk (or as `ours` when there is
    // none) with `changes` put over it. What stands there and holds no
    // settings is set aside first; what cannot be read is left alone and
    // nothing is written.
    WriteAttempt writeMerged(const PlistDict& changes, PlistDict ours);
    void notify(const std::string& key);

    std::filesystem::path file_;
    mutable std::recursive_mutex mutex_;
    PlistDict registered_;
    PlistDict persistent_;
    // This process's changes not yet in the file ("nothing": removed).
    PlistDict unwritten_;
    std::vector<std::weak_ptr<Observer>> observers_;
    // Writes happen outside mutex_ so that readers never wait for the disk;
    // the generation keeps a slower writer from putting an older snapshot
    // over a newer one.
    std::uint64_t generation_ = 0;
    std::mutex writeMutex_;
    std::uint64_t writtenGeneration_ = 0;
    Failing failing_ = Failing::None;
    // Set when a damaged file could not be moved aside: writing would destroy
    // the only copy of the user's settings.
    bool writesBlocked_ = false;
    // What the person is yet to be told, and by whom.
    std::mutex noticeMutex_;
    std::vector<SettingsFileNotice> untold_;
    NoticeHandler noticeHandler_;
    // The saving thread and what it is asked to write (the newest generation
    // handed over) and has written; started on the first later save.
    std::mutex laterMutex_;
    std::condition_variable laterChanged_;
    std::uint64_t laterWanted_ = 0;
    std::uint64_t laterDone_ = 0;
    bool laterClosing_ = false;
    std::thread laterSaver_;
};

}  // namespace platform
