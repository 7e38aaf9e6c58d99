#pragma once

#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Application/Editor/DataHelper.h"
#include "Platform/CloudKit/FolderRecordStore.h"
#include "Platform/CloudKit/ServiceQueue.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/PrivateDirectory.h"
#include "Platform/Foundation/UserDefaults.h"
#include "tests/support/TempDir.h"

namespace editor_test {

// Waits until the sync work in flight has finished. One round lets every item
// already on the store's queue run, then runs what those posted to the main
// queue; an item posted by a later item waits for the next round. No request
// of DataHelper chains more than eight steps across the two queues.
inline bool settle() {
    for (int round = 0; round < 8; ++round) {
        std::atomic<bool> reached{false};
        platform::cloudkit::serviceQueue().async([&] { reached = true; });
        if (!platform::MainLoop::runUntil([&] { return reached.load(); })) {
            return false;
        }
        platform::Dispatch::drainMain();
    }
    return true;
}

// The files beside `note` that keep its texts: those whose names are the
// note's name followed by `infix` (".unreadable-", ".unsent-").
inline std::vector<std::filesystem::path> keptCopies(const std::filesystem::path& note,
                                                     const std::string& infix) {
    std::vector<std::filesystem::path> copies;
    for (const auto& entry : std::filesystem::directory_iterator(note.parent_path())) {
        if (entry.path().filename().string().starts_with(note.filename().string() + infix)) {
            copies.push_back(entry.path());
        }
    }
    return copies;
}

// The note's record in the sync folder `folder`, as a fetch reads it (its
// asset copied into `assets` while the record is held); nothing when none
// reads.
inline std::optional<platform::cloudkit::Record> noteRecordIn(const std::filesystem::path& folder,
                                                              const std::filesystem::path& assets) {
    return platform::cloudkit::FolderRecordStore(folder, assets)
        .fetch(scrivloom::DataHelper::noteRecordID())
        .record;
}

// The text of that record, or "<no record>".
inline std::string noteRecordTextIn(const std::filesystem::path& folder,
                                    const std::filesystem::path& assets) {
    const auto stored = noteRecordIn(folder, assets);
    return stored ? support::readFile(
                        std::get<platform::cloudkit::Asset>(*stored->objectForKey("ckTextContentsKey"))
                            .fileURL())
                  : "<no record>";
}

// One machine's note: a data folder, a settings file and a DataHelper of its
// own, and the texts its editor was handed through didFetchNewData.
class NoteMachine {
public:
    // `writer` writes the saves (null: the helper's own serial queue).
    explicit NoteMachine(const std::filesystem::path& syncFolder = {}, bool watchFolder = false,
                         platform::Queue* writer = nullptr)
        : NoteMachine(std::make_shared<const support::TempDir>(), {}, syncFolder, watchFolder, writer) {}

    // The same machine started again in another process, over the data
    // home of the machine there (home()), which stays when this one goes.
    NoteMachine(const std::filesystem::path& home, const std::filesystem::path& syncFolder, bool watchFolder,
                platform::Queue* writer)
        : NoteMachine(nullptr, home, syncFolder, watchFolder, writer) {}

    NoteMachine(const NoteMachine&) = delete;
    NoteMachine& operator=(const NoteMachine&) = delete;

    const std::filesystem::path& home() const { return home_; }

    // Sets this machine's wall clock `lead` ahead of the real one (behind,
    // when negative), from now on and across relaunches.
    void setClockLead(std::chrono::seconds lead) { clockLead_->store(lead); }

    // Ends this machine's process and starts it again over the same data
    // home: the settings are read again from their file, and a new DataHelper
    // starts with nothing in memory.
    void relaunch() {
        relaunch([] {});
    }
    // The same, with `whileDown` run between the end and the start: what a
    // crash left on disk is put in place there.
    void relaunch(const std::function<void()>& whileDown) {
        helper_.reset();
        defaults_.reset();
        received_.clear();
        whileDown();
        launch();
    }

    // Starts the machine again with a note limit of `largest` bytes (what
    // its loads, pulls and saves take, and its editor's note), so that a
    // test crosses the limit with a few hundred bytes.
    void setLargestNote(std::uint64_t largest) {
        largestNote_ = largest;
        relaunch();
    }

    scrivloom::DataHelper& helper() { return *helper_; }
    platform::UserDefaults& defaults() { return *defaults_; }
    std::filesystem::path noteFile() const { return home_ / "data" / "text.txt"; }
    std::filesystem::path uploads() const { return home_ / "uploads"; }
    std::filesystem::path fetchedAssets() const { return home_ / "fetched"; }
    // Texts handed to the editor, in order.
    const std::vector<QString>& received() const { return received_; }

    // Saves and waits for the save's completion; its outcome is kept in
    // lastSave().
    bool save(const QString& text) {
        std::atomic<bool> done{false};
        helper_->save(text, [&](const scrivloom::SaveResult& result) {
            lastSave_ = result;
            done = true;
        });
        return platform::MainLoop::runUntil([&] { return done.load(); }) && settle();
    }
    const scrivloom::SaveResult& lastSave() const { return lastSave_; }

    // One entry per text hashed since the last call, in order: whether the
    // hashing ran on the writer given at construction.
    std::vector<bool> takeDigests() {
        std::lock_guard lock(digests_->mutex);
        return std::exchange(digests_->onWriter, {});
    }

    // Runs the editor's start and waits until it has settled.
    bool start() {
        helper_->startSync();
        return platform::MainLoop::runUntil([&] { return helper_->syncEnabled.load(); }) && settle();
    }

private:
    NoteMachine(std::shared_ptr<const support::TempDir> ownHome, const std::filesystem::path& home,
                const std::filesystem::path& syncFolder, bool watchFolder, platform::Queue* writer)
        : ownHome_(std::move(ownHome)),
          home_(ownHome_ ? ownHome_->path() : home),
          watchFolder_(watchFolder),
          writer_(writer) {
        launch();
        if (!syncFolder.empty()) {
            defaults_->setString(syncFolder.string(), "syncFolderPath");
        }
        defaults_->setBool(true, "userSyncEnabled");
    }

    void launch() {
        defaults_ = std::make_shared<platform::UserDefaults>(home_ / "Defaults.plist");
        scrivloom::DataHelper::Environment environment;
        environment.defaults = [defaults = defaults_]() -> platform::UserDefaults& { return *defaults; };
        // Made as the application makes its own folder, so that one made
        // afresh at a start is known as such (a share not mounted yet).
        environment.applicationFolder = [folder = (home_ / "data").string()] {
            platform::createPrivateDirectory(folder);
            return folder;
        };
        environment.uploadFolder = home_ / "uploads";
        environment.fetchedAssetFolder = home_ / "fetched";
        environment.observeSyncFolder = watchFolder_;
        environment.writer = writer_;
        environment.wallClock = [lead = clockLead_] {
            return std::chrono::system_clock::now() + lead->load();
        };
        environment.digest = [digests = digests_, writer = writer_](const QString& text) {
            std::lock_guard lock(digests->mutex);
            digests->onWriter.push_back(writer != nullptr && writer->isCurrent());
            return scrivloom::DataHelper::textDigest(text);
        };
        environment.largestNote = largestNote_;
        helper_ = scrivloom::DataHelper::make(std::move(environment));
        helper_->setDidFetchNewData([this](const QString& text) { received_.push_back(text); });
    }

    std::shared_ptr<const support::TempDir> ownHome_;
    std::filesystem::path home_;
    bool watchFolder_;
    platform::Queue* writer_;
    std::uint64_t largestNote_ = scrivloom::kLargestNote;
    std::shared_ptr<std::atomic<std::chrono::seconds>> clockLead_ =
        std::make_shared<std::atomic<std::chrono::seconds>>(std::chrono::seconds(0));
    std::shared_ptr<platform::UserDefaults> defaults_;
    std::shared_ptr<scrivloom::DataHelper> helper_;
    std::vector<QString> received_;
    scrivloom::SaveResult lastSave_;
    struct Digests {
        std::mutex mutex;
        std::vector<bool> onWriter;
    };
    std::shared_ptr<Digests> digests_ = std::make_shared<Digests>();
};

}  // namespace editor_test
