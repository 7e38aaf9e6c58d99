/*
 * Checks keyed archiving of the model classes through ZEDEUtility::archiveKeyedData and
 * unarchiveKeyedData. everyClass gives one filled object per archivable class, with fullExtensions
 * filling each Common Schema extension. Each object must restore to an equal object of the same
 * class, and each archive must be byte-equal to the compact print of its own parsed JSON tree.
 * Reals must come back with the same bits and stay reals, while archives with a wrongly typed
 * field must yield nullptr and one logged error. A last test stamps a log with the real device
 * tracker, archives it, converts it to Common Schema logs and batches them.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>

#include "ZedEzedid/Internals/Context/Device/ZEDEDeviceTracker.h"
#include "ZedEzedid/Internals/Model/CommonSchema/ZEDECommonSchemaLog.h"
#include "ZedEzedid/Internals/Model/Properties/ZEDETypedProperty.h"
#include "ZedEzedid/Internals/Model/ZEDECustomPropertiesLog.h"
#include "ZedEzedid/Internals/Model/ZEDELogContainer.h"
#include "ZedEzedid/Internals/Model/ZEDELogWithProperties.h"
#include "ZedEzedid/Internals/Model/ZEDEStartServiceLog.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"
#include "tests/ZedEzedid/FreshSettings.h"
#include "tests/ZedEzedid/Internals/Model/ModelSamples.h"
#include "tests/ZedEzedid/LoggerFixture.h"

namespace {

using namespace zedezedid;

std::shared_ptr<ZEDECSExtensions> fullExtensions() {
    // Every extension section is present with at least one field set, so each is archived and
    // compared. The nested metadata mixes objects, lists, booleans, null and a real.
    auto ext = std::make_shared<ZEDECSExtensions>();
    ext->metadataExt = std::make_shared<ZEDEMetadataExtension>();
    ext->metadataExt->setMetadata(ZEDEPropertyTree::parse(R"({"f":{"x":1,"y":[true,null,2.5]}})"));
    ext->protocolExt = std::make_shared<ZEDEProtocolExtension>();
    ext->protocolExt->ticketKeys = std::vector<std::string>{"a", "b"};
    ext->protocolExt->devMake = "maker";
    ext->userExt = std::make_shared<ZEDEUserExtension>();
    ext->userExt->localId = "c:me";
    ext->deviceExt = std::make_shared<ZEDEDeviceExtension>();
    ext->deviceExt->localId = "d:1";
    ext->osExt = std::make_shared<ZEDEOSExtension>();
    ext->osExt->ver = "Version 12";
    ext->appExt = std::make_shared<ZEDEAppExtension>();
    ext->appExt->appId = "I:x";
    ext->appExt->userId = "u";
    ext->netExt = std::make_shared<ZEDENetExtension>();
    ext->netExt->provider = "p";
    ext->sdkExt = std::make_shared<ZEDESDKExtension>();
    ext->sdkExt->seq = 9007199254740993;
    ext->sdkExt->installId = "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D";
    ext->locExt = std::make_shared<ZEDELocExtension>();
    ext->locExt->tz = "-03:30";
    return ext;
}

// One filled object of every archivable model class.
std::vector<std::shared_ptr<ZEDECoding>> everyClass() {
    auto start = zedetest::stamped(std::make_shared<ZEDEStartServiceLog>());
    start->services = std::vector<std::string>{"Analytics"};
    auto withProperties = zedetest::stamped(std::make_shared<ZEDELogWithProperties>());
    withProperties->properties = ZEDEStringDictionary{{"k", "a/b"}};
    auto custom = zedetest::stamped(std::make_shared<ZEDECustomPropertiesLog>());
    custom->properties =
        ZEDECustomPropertyMap{{"c", ZEDECustomPropertyClear{}}, {"d", zedetest::utc(2020, 2, 2)}};
    auto cs = zedetest::stamped(std::make_shared<ZEDECommonSchemaLog>());
    cs->ver = "3.0";
    cs->name = "n";
    cs->popSample = 12.5;
    cs->iKey = "o:k";
    cs->flags = -2;
    cs->cV = "cv";
    cs->ext = fullExtensions();
    cs->data = std::make_shared<ZEDECSData>();
    cs->data->setProperties(ZEDEPropertyTree::parse(R"({"baseType":"t","n":-1,"big":18446744073709551615})"));
    // Some constructor arguments are nullopt, so a wrapper with absent fields is archived as well.
    auto wrapper = std::make_shared<ZEDEWrapperSdk>("1", "w", std::nullopt, "l", std::nullopt, "h");
    // Standalone device, wrapper and history objects sit next to one log of each kind; the Common
    // Schema log nests every extension.
    std::vector<std::shared_ptr<ZEDECoding>> objects = {
        zedetest::sampleDevice(),
        wrapper,
        std::make_shared<ZEDEHistoryInfo>(zedetest::utc(2021, 1, 1)),
        std::make_shared<ZEDESessionHistoryInfo>(zedetest::utc(2021, 1, 1), "sid"),
        std::make_shared<ZEDEDeviceHistoryInfo>(zedetest::utc(2021, 1, 1), zedetest::sampleDevice()),
        zedetest::stamped(std::make_shared<ZEDEAbstractLog>()),
        start,
        withProperties,
        custom,
        cs,
    };
    // A second set of extensions is added part by part, together with cs's data section. Each of
    // these classes is then archived as the root object, not only nested inside cs.
    const auto ext = fullExtensions();
    for (std::shared_ptr<ZEDECoding> part : std::initializer_list<std::shared_ptr<ZEDECoding>>{
             ext, ext->metadataExt, ext->protocolExt, ext->userExt, ext->deviceExt, ext->osExt, ext->appExt,
             ext->netExt, ext->sdkExt, ext->locExt, cs->data}) {
        objects.push_back(part);
    }
    return objects;
}

class ZEDEModelArchivingTest : public zedetest::LoggerFixture {
protected:
    // All messages are captured and the tests expect none on success, so any logged warning fails
    // them.
    ZEDEModelArchivingTest() { logEverything(); }
};

TEST_F(ZEDEModelArchivingTest, EveryClassRestoresEqual) {
    for (const auto& object : everyClass()) {
        // Names the class in any failure reported in this iteration.
        SCOPED_TRACE(object->className());
        const auto data = ZEDEUtility::archiveKeyedData(object);
        ASSERT_TRUE(data);
        const auto restored = ZEDEUtility::unarchiveKeyedData(data);
        ASSERT_TRUE(restored);
        // The restored object must be of the same class. Equality is checked from both sides,
        // which catches an isEqual that is not symmetric.
        EXPECT_STREQ(restored->className(), object->className());
        EXPECT_TRUE(restored->isEqual(*object));
        EXPECT_TRUE(object->isEqual(*restored));
    }
    EXPECT_TRUE(log.texts().empty());
}

// Archives are written straight to text, never through a JSON tree; stored
// logs were written as the tree printed them, and must stay those bytes:
// each archive is the print of its own tree, for every class and for values
// that need escapes, other scripts, nesting and numbers at their limits.
TEST_F(ZEDEModelArchivingTest, EveryArchiveIsBytewiseThePrintOfItsTree) {
    std::vector<std::shared_ptr<ZEDECoding>> objects = everyClass();
    // One string mixing quotes, a backslash, a slash, each short escape, control bytes and several
    // multi-byte sequences, used as key, value, name and metadata text.
    const std::string awkward =
        "quote \" back\\slash /slash \b\f\n\r\t \x01\x1f\x7f caf\xc3\xa9 "
        "\xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80 \xe2\x80\xa8";
    auto properties = zedetest::stamped(std::make_shared<ZEDELogWithProperties>());
    // An empty key and value sit next to the awkward pair in the same map.
    properties->properties = ZEDEStringDictionary{{awkward, awkward}, {"", ""}, {"k", "a/b"}};
    objects.push_back(properties);
    auto cs = zedetest::stamped(std::make_shared<ZEDECommonSchemaLog>());
    cs->name = awkward;
    cs->popSample = 0.1;
    // The lowest 64-bit value, to check integer writing at its limit.
    cs->flags = std::numeric_limits<std::int64_t>::min();
    cs->ext = std::make_shared<ZEDECSExtensions>();
    cs->ext->metadataExt = std::make_shared<ZEDEMetadataExtension>();
    // The metadata nests arrays inside objects inside arrays. It also holds the largest signed and
    // unsigned 64-bit integers, a huge real, negative zero and an empty object.
    cs->ext->metadataExt->setMetadata(ZEDEPropertyTree{
        {"text", awkward},
        {"nested", {{"list", {1, -1, 2.5, true, nullptr, "x", {{"deeper", {ZEDEPropertyTree::array()}}}}}}},
        {"limits",
         {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::uint64_t>::max(), 1e300, -0.0}},
        {"empty", ZEDEPropertyTree::object()}});
    cs->data = std::make_shared<ZEDECSData>();
    cs->data->setProperties(ZEDEPropertyTree{{"baseType", awkward}, {"n", {{"m", {{"o", 1}}}}}});
    objects.push_back(cs);
    for (const auto& object : objects) {
        SCOPED_TRACE(object->className());
        const auto data = ZEDEUtility::archiveKeyedData(object);
        ASSERT_TRUE(data);
        const std::string text(data->begin(), data->end());
        // Parsed without exceptions: a malformed archive becomes a discarded value, which fails
        // the assert and prints the text.
        const auto tree = ZEDEJson::parse(text, nullptr, false);
        ASSERT_FALSE(tree.is_discarded()) << text;
        // Printing the parsed tree compactly again must give back the archive byte for byte.
        EXPECT_EQ(text, ZEDEJsonText(tree));
    }
    EXPECT_TRUE(log.texts().empty());
}

// Reals are printed in their shortest form; each must read back as the very
// same double, and a whole one must stay a real rather than turn integer.
TEST_F(ZEDEModelArchivingTest, RealsReadBackBitForBitAndStayReals) {
    // A whole number, negative zero, short and long fractions, large and small exponents, the
    // limits of the double range, both infinities and NaN.
    const double reals[] = {1.0,
                            -0.0,
                            0.1,
                            -2.5,
                            1e21,
                            1e-7,
                            123456789012345680.0,
                            std::numeric_limits<double>::denorm_min(),
                            std::numeric_limits<double>::min(),
                            std::numeric_limits<double>::max(),
                            -std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()};
    // Compares bit patterns, so 0.0 and -0.0 differ. Any two NaNs count as the same, since only
    // NaN-ness is checked, not the payload bits.
    const auto sameBits = [](double a, double b) {
        return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b) ||
               (std::isnan(a) && std::isnan(b));
    };
    for (const double real : reals) {
        SCOPED_TRACE(real);
        auto cs = zedetest::stamped(std::make_shared<ZEDECommonSchemaLog>());
        cs->popSample = real;
        cs->ext = std::make_shared<ZEDECSExtensions>();
        cs->ext->metadataExt = std::make_shared<ZEDEMetadataExtension>();
        // The value is stored both directly and in a list beside the integer 1. Reals are thus
        // checked in two positions, and the integer must stay an integer.
        cs->ext->metadataExt->setMetadata(ZEDEPropertyTree{{"r", real}, {"list", {real, 1}}});
        // dynamic_pointer_cast yields null if nothing was restored or the result is not a Common
        // Schema log, and the next assert catches either case.
        const auto restored = std::dynamic_pointer_cast<ZEDECommonSchemaLog>(
            ZEDEUtility::unarchiveKeyedData(ZEDEUtility::archiveKeyedData(cs)));
        ASSERT_TRUE(restored);
        EXPECT_TRUE(sameBits(restored->popSample, real));
        const auto tree = restored->ext->metadataExt->metadata();
        ASSERT_TRUE(tree);
        for (const auto* value : {&(*tree)["r"], &(*tree)["list"][0]}) {
            // A whole value such as 1.0 must still read as a float, not turn into an integer.
            EXPECT_TRUE(value->is_number_float()) << value->dump();
            EXPECT_TRUE(sameBits(value->get<double>(), real)) << value->dump();
        }
        EXPECT_TRUE((*tree)["list"][1].is_number_integer());
    }
}

TEST_F(ZEDEModelArchivingTest, ValuesOfTheWrongTypeInAnyLogGiveNothing) {
    // Each archive has one field of the wrong type for its class: a string flag, a boolean
    // popSample, a device where extensions belong, a number among the service names, a number as a
    // string property, a list as a custom property, a data value of the wrong shape, a number as a
    // boolean, and a string where a list belongs.
    const char* archives[] = {
        R"({"$archive":1,"$root":{"$class":"ZEDECommonSchemaLog","flags":"1"}})",
        R"({"$archive":1,"$root":{"$class":"ZEDECommonSchemaLog","popSample":true}})",
        R"({"$archive":1,"$root":{"$class":"ZEDECommonSchemaLog","ext":{"$class":"ZEDEDevice"}}})",
        R"({"$archive":1,"$root":{"$class":"ZEDEStartServiceLog","services":["a",1]}})",
        R"({"$archive":1,"$root":{"$class":"ZEDELogWithProperties","properties":{"$dict":{"k":1}}}})",
        R"({"$archive":1,"$root":{"$class":"ZEDECustomPropertiesLog","properties":{"$dict":{"k":[1]}}}})",
        R"({"$archive":1,"$root":{"$class":"ZEDECSData","$value":{"a":1}}})",
        R"({"$archive":1,"$root":{"$class":"ZEDEBooleanTypedProperty","value":1}})",
        R"({"$archive":1,"$root":{"$class":"ZEDEProtocolExtension","ticketKeys":"a"}})",
    };
    for (const char* text : archives) {
        log.clear();
        const std::string archive(text);
        // Each must give nullptr and log exactly one message, the unarchiving failure.
        EXPECT_EQ(ZEDEUtility::unarchiveKeyedData(Data(archive.begin(), archive.end())), nullptr) << text;
        EXPECT_EQ(log.containing("Unarchiving NSData failed with error: ").size(), 1U) << text;
        EXPECT_EQ(log.texts().size(), 1U) << text;
    }
}

class ZEDEModelEndToEndTest : public zedetest::LoggerFixture {
protected:
    // The shared device tracker is reset on entry and on exit, so this test neither reuses a
    // tracker built earlier nor leaves its own behind.
    ZEDEModelEndToEndTest() { ZEDEDeviceTracker::resetSharedInstance(); }
    ~ZEDEModelEndToEndTest() override { ZEDEDeviceTracker::resetSharedInstance(); }
    zedetest::FreshSettings settings;
};

// The real tracker on this machine: whatever the system says, the log it
// stamps must be complete.
TEST_F(ZEDEModelEndToEndTest, ALogStampedOnThisMachineIsValidAndTravelsBothWays) {
    logEverything();
    auto log = std::make_shared<ZEDELogWithProperties>();
    log->type = "event";
    log->timestamp = ZEDEUtility::now();
    // The device comes from the tracker reading this machine, so its values vary. isValid must
    // hold whatever they are, and the JSON is printed on failure.
    log->device = ZEDEDeviceTracker::sharedInstance()->device();
    log->properties = ZEDEStringDictionary{{"path", "/home/a/b"}};
    log->addTransmissionTargetToken("one-1");
    log->addTransmissionTargetToken("two-2");
    EXPECT_TRUE(log->isValid()) << ZEDEJsonText(log->serializeToDictionary(), true);

    const auto restored =
        ZEDEUtility::unarchiveKeyedObject<ZEDELogWithProperties>(ZEDEUtility::archiveKeyedData(log));
    ASSERT_TRUE(restored);
    EXPECT_TRUE(restored->isEqual(*log));

    // Two tokens give two Common Schema logs, and each gets a name before joining the batch.
    auto csLogs = log->toCommonSchemaLogsWithFlags(1);
    ASSERT_TRUE(csLogs);
    ASSERT_EQ(csLogs->size(), 2U);
    std::vector<std::shared_ptr<ZEDEAbstractLog>> batch;
    for (auto& cs : *csLogs) {
        cs->name = "scrivloom.event";
        batch.push_back(cs);
    }
    const ZEDELogContainer container("batch", batch);
    EXPECT_TRUE(container.isValid());
    const auto body = ZEDEJson::parse(*container.serializeLog());
    ASSERT_EQ(body["logs"].size(), 2U);
    for (const auto& line : body["logs"]) {
        // The first key of each written log must be "ver", even though "ext" would sort before it,
        // so the writer keeps the Common Schema field order.
        EXPECT_EQ(line.begin().key(), "ver");
        // The OS name and SDK library version must be filled in from the device stamped above.
        EXPECT_EQ(line["ext"]["os"]["name"], "Linux");
        EXPECT_EQ(line["ext"]["sdk"]["libVer"], "zedezedid.linux-4.1.1");
    }
    // No log in the batch reported an invalid field.
    EXPECT_TRUE(this->log.containing("is not valid").empty());
}

}  // namespace
