#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ZedEzedid/Internals/Channel/ZEDEChannelGroupDefault.h"
#include "ZedEzedid/Internals/Channel/ZEDEChannelUnitDefault.h"
#include "ZedEzedid/Internals/Model/ZEDEStartServiceLog.h"
#include "ZedEzedid/Internals/Storage/ZEDELogDBStorage.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"
#include "tests/ZedEzedid/FreshSettings.h"
#include "tests/ZedEzedid/Internals/Channel/RecordingChannelDelegate.h"
#include "tests/ZedEzedid/Internals/Channel/RecordingIngestion.h"
#include "tests/ZedEzedid/Internals/Model/ModelSamples.h"
#include "tests/ZedEzedid/LoggerFixture.h"
#include "tests/ZedEzedid/ManualNow.h"
#include "tests/ZedEzedid/TempKeychain.h"
#include "tests/ZedEzedid/Waiting.h"

namespace zedetest {

// A channel group over the real log store ("Logs.sqlite" in the test's data
// folder), a recording ingestion and a recording delegate, on the manual clock.
class ChannelFixture : public LoggerFixture {
protected:
    ChannelFixture() {
        logEverything();
        zedezedid::ZEDEUtility::deleteItemForPathComponent(zedezedid::ZEDELogDBStorage::kFileName);
        makeGroup();
    }
    ~ChannelFixture() override {
        group.reset();
        zedezedid::ZEDEUtility::deleteItemForPathComponent(zedezedid::ZEDELogDBStorage::kFileName);
    }

    // A new group and store over the same file and settings: the next launch.
    // Without an ingestion its units have none either.
    void makeGroup(bool withIngestion = true) {
        group.reset();
        group = zedezedid::ZEDEChannelGroupDefault::create(withIngestion ? ingestion : nullptr);
        group->addDelegate(delegate);
    }

    void relaunchWithEmptyStore() {
        group.reset();
        zedezedid::ZEDEUtility::deleteItemForPathComponent(zedezedid::ZEDELogDBStorage::kFileName);
        makeGroup();
    }

    std::shared_ptr<zedezedid::ZEDEChannelUnitDefault> addUnit(
        const zedezedid::ZEDEChannelUnitConfiguration& config) {
        auto unit = std::dynamic_pointer_cast<zedezedid::ZEDEChannelUnitDefault>(
            group->addChannelUnitWithConfiguration(config));
        drain();
        return unit;
    }

    // Waits until the log queue has run everything posted so far.
    void drain() {
        group->logsDispatchQueue()->sync([] {});
    }

    // Runs `read` on the log queue, where the unit's state lives.
    template <typename Read>
    auto onQueue(Read read) {
        return readOnQueue(*group->logsDispatchQueue(), read);
    }

    std::uint64_t storedRows() {
        return onQueue([this] { return group->storage()->countLogs(); });
    }

    static std::shared_ptr<zedezedid::ZEDEStartServiceLog> sampleLog(int n = 0) {
        auto log = stamped(std::make_shared<zedezedid::ZEDEStartServiceLog>());
        log->services = std::vector<std::string>{"Service" + std::to_string(n)};
        return log;
    }

    void enqueue(zedezedid::ZEDEChannelUnitDefault& unit, int count) {
        for (int i = 0; i < count; ++i) {
            unit.enqueueItem(sampleLog(i), 1);
        }
        drain();
    }

    ManualNow now;
    FreshSettings settings;
    TempKeychain keychain;
    std::shared_ptr<RecordingIngestion> ingestion = std::make_shared<RecordingIngestion>();
    std::shared_ptr<RecordingChannelDelegate> delegate = std::make_shared<RecordingChannelDelegate>();
    std::shared_ptr<zedezedid::ZEDEChannelGroupDefault> group;
};

}  // namespace zedetest
