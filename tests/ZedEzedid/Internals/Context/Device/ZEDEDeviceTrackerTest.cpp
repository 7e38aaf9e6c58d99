/*
 * Tests the device tracker, which builds a device description from the faked system information,
 * caches it, and records each rebuilt description with its time in a capped history kept in the
 * settings. The fixture resets the shared tracker and installs the fake both before and after each
 * test, so no state crosses tests. FreshSettings and ManualNow supply the settings and a clock the
 * tests move. Tests cover the description's fields, when it is rebuilt, the cap of five entries
 * across a relaunch, lookups by time, replacing the newest entry, clearing, and an unreadable
 * stored history.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ZedEzedid/Internals/Context/Device/ZEDEDeviceTracker.h"
#include "ZedEzedid/Internals/Model/Util/ZEDEZedEzedidUserDefaults.h"
#include "tests/ZedEzedid/FreshSettings.h"
#include "tests/ZedEzedid/Internals/Context/Device/FakeDeviceInfo.h"
#include "tests/ZedEzedid/LoggerFixture.h"
#include "tests/ZedEzedid/ManualNow.h"

namespace {

using namespace zedezedid;
using ::testing::ElementsAre;

class ZEDEDeviceTrackerTest : public zedetest::LoggerFixture {
protected:
    ZEDEDeviceTrackerTest() {
        // Resetting before installing the fake makes the next shared instance read this test's
        // info rather than a description cached by an earlier test.
        ZEDEDeviceTracker::resetSharedInstance();
        ZEDEDeviceTracker::setDeviceInfo(info);
    }
    ~ZEDEDeviceTrackerTest() override {
        ZEDEDeviceTracker::resetSharedInstance();
        // Clearing both afterwards keeps later tests from seeing this test's tracker or fake.
        ZEDEDeviceTracker::setDeviceInfo(nullptr);
    }

    // Rebuilds the description `count` times, one second apart, each with its
    // own screen size so the entries can be told apart.
    void rebuild(ZEDEDeviceTracker& tracker, int count) {
        for (int i = 0; i < count; ++i) {
            // rebuilds counts across calls, so screens run 1x1, 2x1, 3x1 over the whole test and
            // do not restart with each call.
            info->screen = std::to_string(++rebuilds) + "x1";
            // Without forcing a refresh the tracker returns its cached description and records no
            // new entry, as the caching test shows.
            ZEDEDeviceTracker::refreshDeviceNextTime();
            tracker.device();
            now.advance(1);
        }
    }

    static std::vector<std::string> screens(
        const std::vector<std::shared_ptr<ZEDEDeviceHistoryInfo>>& history) {
        std::vector<std::string> sizes;
        for (const auto& entry : history) {
            sizes.push_back(entry->device->screenSize.value_or("-"));
        }
        return sizes;
    }

    zedetest::FreshSettings settings;
    zedetest::ManualNow now;
    std::shared_ptr<zedetest::FakeDeviceInfo> info = std::make_shared<zedetest::FakeDeviceInfo>();
    int rebuilds = 0;
};

TEST_F(ZEDEDeviceTrackerTest, TheDescriptionComesFromTheSystemAndTheBuild) {
    const auto device = ZEDEDeviceTracker::sharedInstance()->device();
    EXPECT_EQ(device->sdkName, "zedezedid.linux");
    EXPECT_EQ(device->sdkVersion, "4.1.1");
    EXPECT_EQ(device->model, "ThinkPad X1");
    EXPECT_EQ(device->oemName, "LENOVO");
    EXPECT_EQ(device->osName, "Linux");
    EXPECT_EQ(device->osVersion, "12");
    EXPECT_EQ(device->osBuild, "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(device->locale, "de_CH");
    EXPECT_EQ(device->timeZoneOffset, 60);
    EXPECT_EQ(device->screenSize, "1920x1080");
    // The namespace and the app version and build come from the build, not from the fake.
    EXPECT_EQ(device->appNamespace, "org.scrivloom.Scrivloom");
    EXPECT_TRUE(device->appVersion && !device->appVersion->empty());
    EXPECT_TRUE(device->appBuild && !device->appBuild->empty());
    EXPECT_EQ(device->carrierName, std::nullopt);
    EXPECT_EQ(device->carrierCountry, std::nullopt);
    EXPECT_EQ(device->osApiLevel, std::nullopt);
    EXPECT_TRUE(device->isValid());
}

TEST_F(ZEDEDeviceTrackerTest, AMachineWithoutFirmwareNamesLeavesModelAndMakerOut) {
    info->modelValue.reset();
    info->vendorValue.reset();
    info->offset = -210;
    // Unset model and maker answers are left out of the serialized dictionary, while a negative
    // offset such as -210 is written as it is.
    const auto json = ZEDEDeviceTracker::sharedInstance()->device()->serializeToDictionary();
    EXPECT_FALSE(json.contains("model"));
    EXPECT_FALSE(json.contains("oemName"));
    EXPECT_EQ(json["timeZoneOffset"], -210);
}

TEST_F(ZEDEDeviceTrackerTest, TheDescriptionIsKeptUntilSomethingChanges) {
    auto tracker = ZEDEDeviceTracker::sharedInstance();
    const auto first = tracker->device();
    info->screen = "800x600";
    // A changed system answer alone does not rebuild: the same cached pointer comes back.
    EXPECT_EQ(tracker->device(), first);
    // Setting the country code forces a rebuild, which also picks up the 800x600 screen and adds a
    // second history entry.
    tracker->setCountryCode("CH");
    const auto second = tracker->device();
    EXPECT_NE(second, first);
    EXPECT_EQ(second->carrierCountry, "CH");
    EXPECT_EQ(second->screenSize, "800x600");
    EXPECT_EQ(tracker->countryCode(), "CH");
    EXPECT_EQ(tracker->deviceHistory().size(), 2U);
}

TEST_F(ZEDEDeviceTrackerTest, SixRebuildsKeepTheNewestFiveAlsoForTheNextLaunch) {
    // Six rebuilds give 1x1 to 6x1; the cap of five drops the oldest, 1x1.
    rebuild(*ZEDEDeviceTracker::sharedInstance(), 6);
    EXPECT_THAT(screens(ZEDEDeviceTracker::sharedInstance()->deviceHistory()),
                ElementsAre("2x1", "3x1", "4x1", "5x1", "6x1"));

    // A new launch reads the history back from the settings file.
    ZEDEDeviceTracker::resetSharedInstance();
    zedetest::FreshSettings::relaunch();
    auto tracker = ZEDEDeviceTracker::sharedInstance();
    EXPECT_THAT(screens(tracker->deviceHistory()), ElementsAre("2x1", "3x1", "4x1", "5x1", "6x1"));
    // One more rebuild after the relaunch adds 7x1 and pushes out 2x1.
    rebuild(*tracker, 1);
    EXPECT_THAT(screens(tracker->deviceHistory()), ElementsAre("3x1", "4x1", "5x1", "6x1", "7x1"));
    // A time before every entry answers with the oldest entry rather than with nothing.
    EXPECT_TRUE(tracker->deviceHistory()[0]->device->isEqual(
        *tracker->deviceForTimestamp(zedetest::utc(2000, 1, 1))));
}

TEST_F(ZEDEDeviceTrackerTest, LooksUpTheDescriptionInEffectAtATime) {
    auto tracker = ZEDEDeviceTracker::sharedInstance();
    rebuild(*tracker, 3);  // entries at start, start+1 s, start+2 s
    const auto start = zedetest::ManualNow::kStart;
    const auto at = [&](Date date) { return tracker->deviceForTimestamp(date)->screenSize.value_or("-"); };
    // A time earlier than the first entry falls back to the first.
    EXPECT_EQ(at(start - std::chrono::hours(1)), "1x1");
    EXPECT_EQ(at(start), "1x1");
    EXPECT_EQ(at(start + std::chrono::milliseconds(500)), "1x1");
    // An entry stamped exactly at the date does not count yet: at start+1 s the answer is still
    // 1x1, and 2x1 applies only from 1001 ms.
    EXPECT_EQ(at(start + std::chrono::seconds(1)), "1x1");
    EXPECT_EQ(at(start + std::chrono::milliseconds(1001)), "2x1");
    EXPECT_EQ(at(start + std::chrono::seconds(2)), "2x1");
    EXPECT_EQ(at(start + std::chrono::hours(1)), "3x1");
    // With no timestamp the lookup gives the current description.
    EXPECT_EQ(tracker->deviceForTimestamp(std::nullopt), tracker->device());
}

TEST_F(ZEDEDeviceTrackerTest, WithoutHistoryTheCurrentDescriptionAnswers) {
    // A tracker built directly starts with no history; the lookup builds the description and
    // records it, which leaves one entry.
    auto tracker = std::make_shared<ZEDEDeviceTracker>();
    EXPECT_TRUE(tracker->deviceHistory().empty());
    EXPECT_EQ(tracker->deviceForTimestamp(zedetest::utc(2026, 1, 1))->screenSize, "1920x1080");
    EXPECT_EQ(tracker->deviceHistory().size(), 1U);
}

TEST_F(ZEDEDeviceTrackerTest, SettingTheWrapperReplacesTheNewestEntry) {
    auto tracker = ZEDEDeviceTracker::sharedInstance();
    rebuild(*tracker, 2);
    auto wrapper = std::make_shared<ZEDEWrapperSdk>("1.0", "wrapper", "rt", "label", "key", "hash");
    // Setting the wrapper rebuilds the description but replaces history[1] instead of adding a
    // third entry; history[0] keeps no wrapper.
    tracker->setWrapperSdk(wrapper);
    const auto history = tracker->deviceHistory();
    ASSERT_EQ(history.size(), 2U);
    EXPECT_EQ(history[1]->device, tracker->device());
    EXPECT_EQ(history[1]->device->wrapperSdkName, "wrapper");
    EXPECT_EQ(history[1]->device->liveUpdatePackageHash, "hash");
    EXPECT_EQ(history[0]->device->wrapperSdkName, std::nullopt);
    EXPECT_EQ(tracker->wrapperSdk(), wrapper);
}

TEST_F(ZEDEDeviceTrackerTest, ClearingKeepsTheNewestEntryAndPersists) {
    auto tracker = ZEDEDeviceTracker::sharedInstance();
    rebuild(*tracker, 3);
    // Clearing keeps only the newest entry, 3x1; a new tracker reading the settings sees the same,
    // so the clear is written out.
    tracker->clearDevices();
    EXPECT_THAT(screens(tracker->deviceHistory()), ElementsAre("3x1"));
    EXPECT_THAT(screens(ZEDEDeviceTracker().deviceHistory()), ElementsAre("3x1"));
}

TEST_F(ZEDEDeviceTrackerTest, AnUnreadableHistoryStartsEmpty) {
    // Stores bytes the tracker cannot read under its history key, so loading the history must
    // fail.
    ZEDEZedEzedidUserDefaults::shared().setObject(platform::PlistValue(platform::PlistData{1, 2, 3}),
                                                  "PastDevices");
    logEverything();
    EXPECT_TRUE(ZEDEDeviceTracker().deviceHistory().empty());
    // The failure is logged exactly once, and the history starts empty.
    EXPECT_EQ(log.containing("Unarchiving NSData failed with error: the data is not a keyed archive").size(),
              1U);
}

}  // namespace
