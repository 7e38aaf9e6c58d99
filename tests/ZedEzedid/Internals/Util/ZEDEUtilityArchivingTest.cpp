/*
 * Checks the keyed archive of ZEDEUtility. ZEDECoding objects registered by class name are written
 * as JSON with an $archive marker, a $root and a $class per object, and are read back as the
 * asked-for type. Cases cover round trips of a device and a history array, and recurring-object
 * encoding compared with fresh encoding. They also cover class-name migration, rejection of
 * damaged, over-deep or mistyped archives with one logged error, and the Base64 form. The last
 * test checks the identity record kept in its own ELF section.
 */
#include <elf.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>

#include "Platform/Foundation/Base64.h"
#include "ZedEzedid/Internals/Context/Device/ZEDEHistoryInfo.h"
#include "ZedEzedid/Internals/Util/ZEDECoder.h"
#include "ZedEzedid/Internals/Util/ZEDEJsonWriter.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"
#include "ZedEzedid/Model/ZEDEDevice.h"
#include "tests/ZedEzedid/LoggerFixture.h"
#include "tests/ZedEzedid/ManualNow.h"

namespace {

using namespace zedezedid;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

std::shared_ptr<ZEDEDevice> sampleDevice() {
    auto device = std::make_shared<ZEDEDevice>();
    device->sdkName = "zedezedid.linux";
    device->sdkVersion = "4.1.1";
    device->osName = "Linux";
    device->osVersion = "12";
    device->locale = "de_CH";
    device->timeZoneOffset = -210;
    device->appVersion = "0.1.0";
    device->appBuild = "1";
    // The slash, backslash, quotes and non-ASCII letters make the encoder escape these fields.
    device->wrapperSdkName = "wrapper/\\name";
    device->model = "Grüße \"model\"";
    return device;
}

// Gives the raw bytes of a text, so hand-written archives can be fed to the unarchiver.
Data bytes(const std::string& text) {
    return Data(text.begin(), text.end());
}

class ZEDEUtilityArchiving : public zedetest::LoggerFixture {
protected:
    // Verbose lets the archiving errors reach the captured log.
    ZEDEUtilityArchiving() { zedezedid::ZEDELogger::setCurrentLogLevel(ZEDELogLevel::Verbose); }

    // Unarchiving gave nothing and said why in exactly one Error line.
    void expectOneUnarchivingError(const std::string& reason) {
        const auto texts = log.texts();
        ASSERT_EQ(texts.size(), 1U);
        EXPECT_THAT(texts[0], HasSubstr("ERROR: "));
        EXPECT_THAT(texts[0], HasSubstr("Unarchiving NSData failed with error: " + reason));
    }
};

TEST_F(ZEDEUtilityArchiving, ADeviceRestoresEqual) {
    const auto device = sampleDevice();
    const auto data = ZEDEUtility::archiveKeyedData(device);
    ASSERT_TRUE(data);
    const auto restored = ZEDEUtility::unarchiveKeyedObject<ZEDEDevice>(data);
    ASSERT_TRUE(restored);
    EXPECT_TRUE(restored->isEqual(*device));
    EXPECT_EQ(restored->timeZoneOffset, -210);
    // A field never set stays nullopt after the round trip.
    EXPECT_EQ(restored->osApiLevel, std::nullopt);
    // A successful round trip logs nothing.
    EXPECT_TRUE(log.texts().empty());
}

// {"device": ...} as the coder writes it, afresh or through the text it
// wrote last for an equal device.
std::string deviceMember(const std::shared_ptr<ZEDEDevice>& device, bool recurring) {
    ZEDEJsonWriter writer;
    ZEDECoder coder(writer);
    writer.beginObject();
    if (recurring) {
        coder.encodeRecurringObject("device", device);
    } else {
        coder.encodeObject("device", device);
    }
    writer.endObject();
    return writer.take();
}

TEST_F(ZEDEUtilityArchiving, ARecurringDeviceIsWrittenAsAfreshWhateverChangedInIt) {
    using Text = std::optional<std::string> ZEDEDevice::*;
    const Text textFields[] = {
        &ZEDEDevice::wrapperSdkVersion,
        &ZEDEDevice::wrapperSdkName,
        &ZEDEDevice::wrapperRuntimeVersion,
        &ZEDEDevice::liveUpdateReleaseLabel,
        &ZEDEDevice::liveUpdateDeploymentKey,
        &ZEDEDevice::liveUpdatePackageHash,
        &ZEDEDevice::sdkName,
        &ZEDEDevice::sdkVersion,
        &ZEDEDevice::model,
        &ZEDEDevice::oemName,
        &ZEDEDevice::osName,
        &ZEDEDevice::osVersion,
        &ZEDEDevice::osBuild,
        &ZEDEDevice::locale,
        &ZEDEDevice::screenSize,
        &ZEDEDevice::appVersion,
        &ZEDEDevice::carrierName,
        &ZEDEDevice::carrierCountry,
        &ZEDEDevice::appBuild,
        &ZEDEDevice::appNamespace,
    };
    using Number = std::optional<std::int64_t> ZEDEDevice::*;
    const Number numberFields[] = {&ZEDEDevice::osApiLevel, &ZEDEDevice::timeZoneOffset};
    const std::optional<std::string> texts[] = {
        std::nullopt, "", "Linux", "x\"y\\z/", "Grüße", std::string("a\xff\x01", 3), "0.1.0",
    };
    const std::optional<std::int64_t> numbers[] = {std::nullopt, 0, -210, 60};
    // A fixed seed makes the 3000 steps repeat identically.
    std::mt19937 random(11);
    // Shared objects changed in place between archives, a null one, and a
    // fresh copy equal to another.
    std::vector<std::shared_ptr<ZEDEDevice>> devices = {sampleDevice(), sampleDevice(), nullptr,
                                                        std::make_shared<ZEDEDevice>()};
    for (int step = 0; step < 3000; ++step) {
        // device is a reference into the vector, so case 2 may replace this very slot.
        auto& device = devices[random() % devices.size()];
        // A null device always takes the default branch, so it is only encoded, never changed.
        switch (device ? random() % 4 : 3) {
            case 0:
                (*device).*textFields[random() % std::size(textFields)] = texts[random() % std::size(texts)];
                break;
            case 1:
                (*device).*numberFields[random() % std::size(numberFields)] =
                    numbers[random() % std::size(numbers)];
                break;
            case 2:
                // This puts an equal copy into a slot, so equal devices may now be distinct
                // objects.
                devices[random() % devices.size()] = std::make_shared<ZEDEDevice>(*device);
                break;
            default:
                break;
        }
        SCOPED_TRACE(step);
        // Any change made in place must show in the recurring form, which must match the fresh one
        // byte for byte.
        ASSERT_EQ(deviceMember(device, true), deviceMember(device, false));
    }
}

TEST_F(ZEDEUtilityArchiving, TheArchiveIsSelfDescribingJson) {
    const auto info = std::make_shared<ZEDEHistoryInfo>(zedetest::utc(1970, 1, 1, 0, 0, 1, 5));
    const auto data = ZEDEUtility::archiveKeyedData(info);
    ASSERT_TRUE(data);
    // The root carries its class name, and the timestamp is written as a number under $date.
    EXPECT_EQ(std::string(data->begin(), data->end()),
              R"({"$archive":1,"$root":{"$class":"ZEDEHistoryInfo","timestampKey":{"$date":1005000000}}})");
}

TEST_F(ZEDEUtilityArchiving, AnArrayOfHistoryEntriesRestoresInOrder) {
    std::vector<std::shared_ptr<ZEDEHistoryInfo>> history = {
        std::make_shared<ZEDEDeviceHistoryInfo>(zedetest::utc(2026, 1, 1), sampleDevice()),
        std::make_shared<ZEDESessionHistoryInfo>(zedetest::utc(2026, 1, 2), "session"),
        std::make_shared<ZEDETestSessionInfo>(zedetest::utc(2026, 1, 3), "not archived"),
    };
    const auto restored =
        ZEDEUtility::unarchiveKeyedArray<ZEDEHistoryInfo>(ZEDEUtility::archiveKeyedArray(history));
    ASSERT_TRUE(restored);
    ASSERT_EQ(restored->size(), 3U);
    EXPECT_TRUE((*restored)[0]->isEqual(*history[0]));
    EXPECT_TRUE((*restored)[1]->isEqual(*history[1]));
    const auto* testSession = dynamic_cast<const ZEDETestSessionInfo*>((*restored)[2].get());
    ASSERT_TRUE(testSession);
    // The test session's id is not kept by the archive, so it comes back nullopt while the
    // timestamp survives.
    EXPECT_EQ(testSession->sessionId, std::nullopt);
    EXPECT_EQ(testSession->timestamp, zedetest::utc(2026, 1, 3));
}

TEST_F(ZEDEUtilityArchiving, OldClassNamesDecodeOnceMigrated) {
    const std::string old =
        R"({"$archive":1,"$root":{"$class":"ZSDeviceFromTest","sdkName":"old","timeZoneOffset":60}})";
    // Without a mapping, the old class name is unknown and decoding fails with one error.
    EXPECT_EQ(ZEDEUtility::unarchiveKeyedData(bytes(old)), nullptr);
    expectOneUnarchivingError("the archive names the unknown class ZSDeviceFromTest");

    log.clear();
    ZEDEUtility::addMigrationClasses({{"ZSDeviceFromTest", "ZEDEWrapperSdk"}});
    // A second mapping for the same old name replaces the first, as the device decodes afterwards.
    ZEDEUtility::addMigrationClasses({{"ZSDeviceFromTest", "ZEDEDevice"}});
    const auto device = ZEDEUtility::unarchiveKeyedObject<ZEDEDevice>(bytes(old));
    ASSERT_TRUE(device);
    EXPECT_EQ(device->sdkName, "old");
    EXPECT_EQ(device->timeZoneOffset, 60);
    EXPECT_TRUE(log.texts().empty());
}

TEST_F(ZEDEUtilityArchiving, ZSDeviceDecodesAsADeviceOnceRegistered) {
    ZEDEUtility::addMigrationClasses({{"ZSDevice", "ZEDEDevice"}, {"ZSWrapperSdk", "ZEDEWrapperSdk"}});
    const auto device = ZEDEUtility::unarchiveKeyedObject<ZEDEDevice>(
        bytes(R"({"$archive":1,"$root":{"$class":"ZSDevice","locale":"en_US"}})"));
    ASSERT_TRUE(device);
    EXPECT_EQ(device->locale, "en_US");
}

TEST_F(ZEDEUtilityArchiving, DamagedOrHostileArchivesGiveNothingAndOneError) {
    std::mt19937 random(7);
    Data noise(512);
    for (auto& byte : noise) {
        byte = static_cast<std::uint8_t>(random());
    }
    std::string deep = R"({"$archive":1,"$root":)";
    // 100,000 nested objects are closed by as many braces plus one for the outer object; the depth
    // limit of 64 refuses them.
    for (int i = 0; i < 100000; ++i) {
        deep += R"({"$class":"ZEDEDeviceHistoryInfo","deviceKey":)";
    }
    deep += "null" + std::string(100000, '}') + "}";
    std::string objectsDeep = R"({"$archive":1,"$root":)";
    // 65 levels is one past the limit, checking the bound exactly.
    for (int i = 0; i < 65; ++i) {
        objectsDeep += R"({"$class":"ZEDEDeviceHistoryInfo","deviceKey":)";
    }
    objectsDeep += "null" + std::string(65, '}') + "}";
    // The rows are random bytes, a non-object, a wrong $archive value, an unregistered class, an
    // object without $class, and the two deep archives. They also hold a number for text, text or
    // a fraction for an integer, text for a date, and a member object of another class than
    // declared.
    const struct {
        Data data;
        const char* reason;
    } rows[] = {
        {noise, "the data is not a keyed archive"},
        {bytes("[1,2,3]"), "the data is not a keyed archive"},
        {bytes(R"({"$archive":2,"$root":{"$class":"ZEDEDevice"}})"), "the data is not a keyed archive"},
        {bytes(R"({"$archive":1,"$root":{"$class":"NSTask","launchPath":"/bin/sh"}})"),
         "the archive names the unknown class NSTask"},
        {bytes(R"({"$archive":1,"$root":{"sdkName":"x"}})"), "an object in archive has no class name"},
        {bytes(deep), "objects are nested deeper than 64 levels"},
        {bytes(objectsDeep), "objects are nested deeper than 64 levels"},
        {bytes(R"({"$archive":1,"$root":{"$class":"ZEDEDevice","sdkName":5}})"),
         "the value of \"sdkName\" in ZEDEDevice has the wrong type"},
        {bytes(R"({"$archive":1,"$root":{"$class":"ZEDEDevice","timeZoneOffset":"60"}})"),
         "the value of \"timeZoneOffset\" in ZEDEDevice has the wrong type"},
        {bytes(R"({"$archive":1,"$root":{"$class":"ZEDEDevice","timeZoneOffset":1.5}})"),
         "the value of \"timeZoneOffset\" in ZEDEDevice has the wrong type"},
        {bytes(R"({"$archive":1,"$root":{"$class":"ZEDEHistoryInfo","timestampKey":"2026-01-01"}})"),
         "the value of \"timestampKey\" in ZEDEHistoryInfo has the wrong type"},
        {bytes(
             R"({"$archive":1,"$root":{"$class":"ZEDEDeviceHistoryInfo","deviceKey":{"$class":"ZEDEHistoryInfo"}}})"),
         "the value of \"deviceKey\" in ZEDEDeviceHistoryInfo has the wrong type"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.reason);
        log.clear();
        EXPECT_EQ(ZEDEUtility::unarchiveKeyedData(row.data), nullptr);
        expectOneUnarchivingError(row.reason);
    }
}

TEST_F(ZEDEUtilityArchiving, AnObjectOfAnotherClassThanAskedForGivesNothing) {
    const auto data =
        ZEDEUtility::archiveKeyedData(std::make_shared<ZEDEHistoryInfo>(zedetest::utc(2026, 1, 1)));
    // The root is a history info, not a device, so the typed unarchive refuses it.
    EXPECT_EQ(ZEDEUtility::unarchiveKeyedObject<ZEDEDevice>(data), nullptr);
    expectOneUnarchivingError("the root object is a ZEDEHistoryInfo");
    log.clear();
    // The same data has no array at its root, so the array form gives nullopt.
    EXPECT_EQ(ZEDEUtility::unarchiveKeyedArray<ZEDEHistoryInfo>(data), std::nullopt);
    expectOneUnarchivingError("the root of the archive is not an array");
}

TEST_F(ZEDEUtilityArchiving, AbsentDataOrObjectGivesNothingWithoutAMessage) {
    // Missing input gives nothing and logs nothing, unlike damaged input.
    EXPECT_EQ(ZEDEUtility::unarchiveKeyedData(std::nullopt), nullptr);
    EXPECT_EQ(ZEDEUtility::archiveKeyedData(nullptr), std::nullopt);
    EXPECT_TRUE(log.texts().empty());
}

// A class the archive does not know: it could not be read back.
class Unregistered : public ZEDECoding {
public:
    const char* className() const override { return "Unregistered"; }
    void encodeWithCoder(ZEDECoder&) const override {}
    void initWithCoder(ZEDEDecoder&) override {}
    bool isEqual(const ZEDECoding&) const override { return true; }
};

TEST_F(ZEDEUtilityArchiving, ArchivingAnUnregisteredClassGivesNothingAndOneError) {
    EXPECT_EQ(ZEDEUtility::archiveKeyedData(std::make_shared<Unregistered>()), std::nullopt);
    const auto texts = log.texts();
    ASSERT_EQ(texts.size(), 1U);
    EXPECT_THAT(texts[0], HasSubstr("ERROR: "));
    EXPECT_THAT(texts[0], HasSubstr("Archiving NSData failed with error: the class Unregistered cannot be "
                                    "archived: it is not registered"));
}

TEST_F(ZEDEUtilityArchiving, TheBase64ArchiveIsTheArchiveInBase64) {
    const std::shared_ptr<const ZEDECoding> objects[] = {
        nullptr,
        sampleDevice(),
        std::make_shared<ZEDEHistoryInfo>(zedetest::utc(2026, 1, 1)),
        std::make_shared<ZEDEDeviceHistoryInfo>(zedetest::utc(2026, 1, 2), sampleDevice()),
        std::make_shared<Unregistered>(),
    };
    // The Base64 form exists exactly when the data form does, including for null and unregistered
    // objects, and then equals the Base64 encoding of that data.
    for (const auto& object : objects) {
        const auto data = ZEDEUtility::archiveKeyedData(object);
        const auto text = ZEDEUtility::archiveKeyedBase64(object);
        ASSERT_EQ(text.has_value(), data.has_value());
        if (data) {
            EXPECT_EQ(*text, platform::Base64::encode(*data));
        }
    }
}

// The section as the program file holds it, read with the ELF headers.
std::string sectionOfThisProgram(const std::string& name) {
    // This reads the running program's own file and walks the 64-bit ELF header and section table;
    // the section at e_shstrndx holds the names, each found at its section's sh_name offset.
    std::ifstream file("/proc/self/exe", std::ios::binary);
    const std::string image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Elf64_Ehdr header;
    std::memcpy(&header, image.data(), sizeof header);
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    std::memcpy(sections.data(), image.data() + header.e_shoff, sizeof(Elf64_Shdr) * header.e_shnum);
    const char* names = image.data() + sections[header.e_shstrndx].sh_offset;
    for (const auto& section : sections) {
        if (name == names + section.sh_name) {
            return image.substr(section.sh_offset, section.sh_size);
        }
    }
    // An empty string means no section has that name.
    return {};
}

TEST(ZEDEUtilityIdentity, TheIdentityRecordLiesInItsOwnSection) {
    EXPECT_EQ(ZEDEUtility::sdkName(), "zedezedid.linux");
    EXPECT_EQ(ZEDEUtility::sdkVersion(), "4.1.1");
    const auto record = sectionOfThisProgram("zedezedid_identity");
    // The record is 97 bytes: byte 0 is 1, the name starts at 1, the version at 33 and the text
    // "1" at 65, with every other byte zero, so the text fields start 32 bytes apart.
    ASSERT_EQ(record.size(), 97U);
    std::string expected(97, '\0');
    expected[0] = 1;
    expected.replace(1, 15, "zedezedid.linux");
    expected.replace(33, 5, "4.1.1");
    expected.replace(65, 1, "1");
    EXPECT_EQ(record, expected);
}

}  // namespace
