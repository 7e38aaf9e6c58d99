/*
 * Test base that puts the whole client in a first launch. Before the constructor body runs, the
 * members have already emptied settings and keychain; construction then turns on verbose log
 * capture, drops every shared instance the client and its fake services use, and deletes the log
 * store file. relaunch plays the next launch: it lets queued log work finish, drops the shared
 * instances again and makes settings be reread, while the store file, settings file and keychain
 * stay. Teardown drains and drops in the same way, clears the HTTP client and both base URL
 * overrides, and deletes the store file again. storedRows and stored read back what the client
 * persisted.
 */
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "ZedEzedid/Internals/Channel/ZEDEChannelGroupDefault.h"
#include "ZedEzedid/Internals/Context/Device/ZEDEDeviceTracker.h"
#include "ZedEzedid/Internals/Context/Session/ZEDESessionContext.h"
#include "ZedEzedid/Internals/Context/UserId/ZEDEUserIdContext.h"
#include "ZedEzedid/Internals/Storage/ZEDELogDBStorage.h"
#include "ZedEzedid/Internals/Util/ZEDEInstallId.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"
#include "ZedEzedid/ZEDEDependencyConfiguration.h"
#include "ZedEzedid/ZEDEZedEzedid.h"
#include "tests/ZedEzedid/FakeServices.h"
#include "tests/ZedEzedid/FreshSettings.h"
#include "tests/ZedEzedid/LoggerFixture.h"
#include "tests/ZedEzedid/ManualNow.h"
#include "tests/ZedEzedid/TempKeychain.h"

namespace zedetest {

// The telemetry client on a fresh installation: empty settings, keychain and
// log store, every shared object of the client made anew, verbose logging
// captured. relaunch() plays the next launch over the same files.
class ClientFixture : public LoggerFixture {
protected:
    ClientFixture() {
        logEverything();
        forgetLaunch();
        zedezedid::ZEDEUtility::deleteItemForPathComponent(zedezedid::ZEDELogDBStorage::kFileName);
    }
    ~ClientFixture() override {
        // Drained first so log work the test posted has finished before the instances it may use
        // are dropped and its file is deleted.
        drain();
        forgetLaunch();
        zedezedid::ZEDEDependencyConfiguration::setHttpClient(nullptr);
        zedezedid::ZEDEDependencyConfiguration::setIngestionBaseUrl(std::nullopt);
        zedezedid::ZEDEDependencyConfiguration::setDevOzederiroBaseUrl(std::nullopt);
        zedezedid::ZEDEUtility::deleteItemForPathComponent(zedezedid::ZEDELogDBStorage::kFileName);
    }

    void relaunch() {
        drain();
        forgetLaunch();
        FreshSettings::relaunch();
    }

    static std::shared_ptr<zedezedid::ZEDEZedEzedid> client() {
        return zedezedid::ZEDEZedEzedid::sharedInstance();
    }

    // Waits until the log queue has run everything posted so far.
    static void drain() {
        // With no channel group there is no log queue to wait on, so this returns at once.
        if (const auto group = client()->channelGroup()) {
            group->logsDispatchQueue()->sync([] {});
        }
    }

    // Rows of the group in the log store file, read with SQLite itself.
    static std::int64_t storedRows(const std::string& groupId) {
        // Draining first lets writes pending on the log queue reach the file before it is opened.
        drain();
        const auto path =
            zedezedid::ZEDEUtility::fullURLForPathComponent(zedezedid::ZEDELogDBStorage::kFileName);
        sqlite3* db = nullptr;
        // Stays -1 when the file cannot be opened, the query cannot be prepared or no row comes
        // back, e.g. before any store file exists, since a read-only open does not create one.
        std::int64_t rows = -1;
        if (sqlite3_open_v2(path->c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM logs WHERE groupId = ?", -1, &statement,
                                   nullptr) == SQLITE_OK) {
                // SQLITE_TRANSIENT has SQLite copy the id, so the string's lifetime does not
                // matter.
                sqlite3_bind_text(statement, 1, groupId.c_str(), -1, SQLITE_TRANSIENT);
                if (sqlite3_step(statement) == SQLITE_ROW) {
                    rows = sqlite3_column_int64(statement, 0);
                }
            }
            sqlite3_finalize(statement);
        }
        // Called even when the open failed, since SQLite may still hand back a handle then;
        // closing a null handle is harmless.
        sqlite3_close(db);
        return rows;
    }

    // The client's stored setting under its short key.
    static std::optional<platform::PlistValue> stored(const std::string& key) {
        return zedezedid::ZEDEZedEzedidUserDefaults::shared().objectForKey(key);
    }

    // Built before the constructor body runs, so every test starts on the manual clock with empty
    // settings and keychain.
    ManualNow now;
    FreshSettings settings;
    TempKeychain keychain;

private:
    // Touches no file: only the in-memory shared state is dropped, so nothing held in memory from
    // the previous launch is reused.
    static void forgetLaunch() {
        zedezedid::ZEDEZedEzedid::resetSharedInstance();
        FakeCrashes::resetSharedInstance();
        FakeAnalytics::resetSharedInstance();
        FakeOpenService::resetSharedInstance();
        zedezedid::ZEDEInstallId::reset();
        zedezedid::ZEDESessionContext::resetSharedInstance();
        zedezedid::ZEDEUserIdContext::resetSharedInstance();
        zedezedid::ZEDEDeviceTracker::resetSharedInstance();
    }
};

}  // namespace zedetest
