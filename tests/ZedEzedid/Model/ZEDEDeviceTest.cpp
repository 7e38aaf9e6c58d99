/*
 * Checks the device model's JSON form, its validity rule, its equality and its keyed archiving,
 * along with those of the wrapper-SDK part it carries. Each test builds a device from a shared
 * sample with every optional field filled, then removes or changes fields to pin down one rule.
 * The fixture records every log line, so the single verbose line that names an invalid field can
 * be matched word for word.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ZedEzedid/Internals/Util/ZEDEUtility.h"
#include "ZedEzedid/Model/ZEDEDevice.h"
#include "tests/ZedEzedid/Internals/Model/ModelSamples.h"
#include "tests/ZedEzedid/LoggerFixture.h"

namespace {

using namespace zedezedid;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Every field set, the optional ones too.
std::shared_ptr<ZEDEDevice> completeDevice() {
    // Starts from the shared sample and adds the optional values, so a test that resets one field
    // differs from a full device in that field alone.
    auto device = zedetest::sampleDevice();
    device->osApiLevel = 33;
    device->carrierName = "carrier";
    device->carrierCountry = "CH";
    device->wrapperSdkVersion = "1";
    device->wrapperSdkName = "w";
    device->wrapperRuntimeVersion = "r";
    device->liveUpdateReleaseLabel = "l";
    device->liveUpdateDeploymentKey = "k";
    device->liveUpdatePackageHash = "h";
    return device;
}

class ZEDEDeviceTest : public zedetest::LoggerFixture {
protected:
    // Logs at every level, so the VERBOSE line that isValid writes reaches the recorded log.
    ZEDEDeviceTest() { logEverything(); }
};

TEST_F(ZEDEDeviceTest, SerializesEveryPresentFieldUnderItsName) {
    // The expected text fixes the key order: the six wrapper fields come first, then the device
    // fields. The sample supplies the values not set in completeDevice.
    const char* expected =
        R"j({"wrapperSdkVersion":"1","wrapperSdkName":"w","wrapperRuntimeVersion":"r",)j"
        R"j("liveUpdateReleaseLabel":"l","liveUpdateDeploymentKey":"k","liveUpdatePackageHash":"h",)j"
        R"j("sdkName":"zedezedid.linux","sdkVersion":"4.1.1","model":"20XW","oemName":"LENOVO","osName":"Linux",)j"
        R"j("osVersion":"12","osBuild":"Debian GNU/Linux 12 (bookworm)","osApiLevel":33,"locale":"zh-Hans_CN",)j"
        R"j("timeZoneOffset":345,"screenSize":"1920x1080","appVersion":"0.1.0","carrierName":"carrier",)j"
        R"j("carrierCountry":"CH","appBuild":"7","appNamespace":"org.scrivloom.Scrivloom"})j";
    EXPECT_EQ(ZEDEJsonText(completeDevice()->serializeToDictionary()), expected);
    auto sparse = completeDevice();
    // An unset optional is left out of the dictionary, not written as null.
    sparse->carrierCountry.reset();
    sparse->osApiLevel.reset();
    const auto sparseJson = sparse->serializeToDictionary();
    EXPECT_FALSE(sparseJson.contains("carrierCountry"));
    EXPECT_FALSE(sparseJson.contains("osApiLevel"));
    // A wrapper with nothing set serializes to an empty object.
    EXPECT_EQ(ZEDEWrapperSdk().serializeToDictionary(), ZEDEJson::object());
}

TEST_F(ZEDEDeviceTest, ValidityNamesTheFirstMissingRequiredField) {
    using Field = std::optional<std::string> ZEDEDevice::*;
    // Each row removes fields and names the one the log must report. A row that removes two or
    // more fields holds only if the reported field is checked before the others, so the rows pin
    // the order of checks. For example, osVersion is checked before timeZoneOffset, and
    // timeZoneOffset before appVersion.
    const struct {
        std::vector<Field> removed;
        bool removeOffset;
        const char* reported;
    } rows[] = {
        {{&ZEDEDevice::locale, &ZEDEDevice::appBuild}, false, "locale"},
        {{&ZEDEDevice::sdkName, &ZEDEDevice::osName}, false, "sdkName"},
        {{&ZEDEDevice::sdkVersion}, false, "sdkVersion"},
        {{&ZEDEDevice::osVersion}, true, "osVersion"},
        {{&ZEDEDevice::appVersion}, true, "timeZoneOffset"},
        {{&ZEDEDevice::appVersion}, false, "appVersion"},
        {{&ZEDEDevice::appBuild, &ZEDEDevice::model, &ZEDEDevice::osBuild}, false, "appBuild"},
    };
    for (const auto& row : rows) {
        log.clear();
        auto device = completeDevice();
        // Resets each listed member on this row's device through its pointer-to-member.
        for (const auto field : row.removed) {
            (*device.*field).reset();
        }
        if (row.removeOffset) {
            device->timeZoneOffset.reset();
        }
        EXPECT_FALSE(device->isValid()) << row.reported;
        const auto texts = log.texts();
        // Exactly one line is expected, so the check stops at the first missing field.
        ASSERT_EQ(texts.size(), 1U);
        EXPECT_THAT(texts[0], HasSubstr(std::string("VERBOSE: ")));
        EXPECT_THAT(texts[0], HasSubstr(std::string(" ZEDEDevice: \"") + row.reported + "\" is not valid."));
    }
    log.clear();
    // model is optional, and an empty string still counts as present for screenSize and locale, so
    // this device is valid and logs nothing.
    auto optional = completeDevice();
    optional->model.reset();
    optional->screenSize = "";
    optional->locale = "";
    EXPECT_TRUE(optional->isValid());
    EXPECT_TRUE(log.texts().empty());
}

TEST_F(ZEDEDeviceTest, EqualityComparesEveryField) {
    EXPECT_TRUE(completeDevice()->isEqual(*completeDevice()));
    auto other = completeDevice();
    other->screenSize = "800x600";
    EXPECT_FALSE(completeDevice()->isEqual(*other));
    auto a = completeDevice();
    auto b = completeDevice();
    // With model unset on both sides, the absent values compare equal.
    a->model.reset();
    b->model.reset();
    EXPECT_TRUE(a->isEqual(*b));
    b->timeZoneOffset = 346;
    EXPECT_FALSE(a->isEqual(*b));
    b = completeDevice();
    b->model.reset();
    // The wrapper fields are part of the comparison too, so a differing wrapper name makes the
    // devices unequal.
    b->wrapperSdkName = "other";
    EXPECT_FALSE(a->isEqual(*b));
}

TEST_F(ZEDEDeviceTest, AWrapperEqualsADeviceOnlyFromTheWrapperSide) {
    const auto device = completeDevice();
    // Holds the same six wrapper values that completeDevice sets.
    const ZEDEWrapperSdk wrapper("1", "w", "r", "l", "k", "h");
    // The wrapper side compares only wrapper fields, so a device with matching values equals it.
    // The device side does not accept a plain wrapper.
    EXPECT_TRUE(wrapper.isEqual(*device));
    EXPECT_FALSE(device->isEqual(wrapper));
    EXPECT_FALSE(ZEDEWrapperSdk("2", "w", "r", "l", "k", "h").isEqual(wrapper));
    EXPECT_TRUE(wrapper.isValid());
}

TEST_F(ZEDEDeviceTest, BothClassesArchiveAndRestoreEqual) {
    const auto device = completeDevice();
    const auto restored =
        ZEDEUtility::unarchiveKeyedObject<ZEDEDevice>(ZEDEUtility::archiveKeyedData(device));
    ASSERT_TRUE(restored);
    EXPECT_TRUE(restored->isEqual(*device));
    // The unset wrapper fields must come back unset after the round trip.
    const auto wrapper = std::make_shared<ZEDEWrapperSdk>("1", std::nullopt, "r", std::nullopt, "k", "h");
    const auto restoredWrapper =
        ZEDEUtility::unarchiveKeyedObject<ZEDEWrapperSdk>(ZEDEUtility::archiveKeyedData(wrapper));
    ASSERT_TRUE(restoredWrapper);
    EXPECT_TRUE(restoredWrapper->isEqual(*wrapper));
    // The archive restores the concrete class, so the wrapper does not come back as a device.
    EXPECT_FALSE(std::dynamic_pointer_cast<ZEDEDevice>(restoredWrapper));
}

}  // namespace
