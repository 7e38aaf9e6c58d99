/*
 * Checks the container that batches logs. serializeLog writes {"logs":[...]} and leaves out the
 * batch id, and isValid needs at least one log with every log valid. The compact and pretty texts
 * must be byte-equal to printing the JSON tree built from each log's serializeToDictionary.
 * variedLogs supplies logs of every model kind with hard values, and treeText builds the reference
 * text. The random-batch test reuses and then changes devices across the logs of one container.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "ZedEzedid/Internals/Model/CommonSchema/ZEDECommonSchemaLog.h"
#include "ZedEzedid/Internals/Model/ZEDECustomPropertiesLog.h"
#include "ZedEzedid/Internals/Model/ZEDELogContainer.h"
#include "ZedEzedid/Internals/Model/ZEDELogWithProperties.h"
#include "ZedEzedid/Internals/Model/ZEDEStartServiceLog.h"
#include "tests/ZedEzedid/Internals/Model/ModelSamples.h"
#include "tests/ZedEzedid/LoggerFixture.h"

namespace {

using namespace zedezedid;
using ::testing::HasSubstr;

class ZEDELogContainerTest : public zedetest::LoggerFixture {
protected:
    ZEDELogContainerTest() { logEverything(); }
};

TEST_F(ZEDELogContainerTest, AnEmptyContainerIsInvalidAndSerialisesToAnEmptyList) {
    ZEDELogContainer container("batch", {});
    // The empty list is still written, but the container is invalid and logs exactly one message
    // saying so.
    EXPECT_EQ(container.serializeLog(), R"({"logs":[]})");
    EXPECT_FALSE(container.isValid());
    EXPECT_THAT(log.texts(),
                ::testing::ElementsAre(HasSubstr("ZEDELogContainer: there are no logs in container.")));
}

TEST_F(ZEDELogContainerTest, SlashesComeBackExactly) {
    auto first = zedetest::stamped(std::make_shared<ZEDELogWithProperties>());
    first->properties = ZEDEStringDictionary{{"url", "a/b"}, {"escaped", "a\\/b"}};
    ZEDELogContainer container("batch", {first});
    const auto text = *container.serializeLog();
    // Property keys come out in sorted order, with the plain slash unescaped and the stored
    // backslash doubled; parsing returns both values unchanged.
    EXPECT_THAT(text, HasSubstr(R"("properties":{"escaped":"a\\/b","url":"a/b"})"));
    const auto parsed = ZEDEJson::parse(text);
    EXPECT_EQ(parsed["logs"][0]["properties"]["url"], "a/b");
    EXPECT_EQ(parsed["logs"][0]["properties"]["escaped"], "a\\/b");
    // The batch id passed to the constructor is not part of the text.
    EXPECT_FALSE(text.find("batch") != std::string::npos);
    // The pretty output must match the tree's own indented print of the same parsed body.
    EXPECT_EQ(*container.serializeLogWithPrettyPrinting(true), ZEDEJsonText(parsed, true));
}

TEST_F(ZEDELogContainerTest, OneInvalidLogMakesTheContainerInvalid) {
    auto valid = zedetest::stamped(std::make_shared<ZEDEAbstractLog>());
    auto invalid = zedetest::stamped(std::make_shared<ZEDEAbstractLog>());
    invalid->device.reset();
    EXPECT_TRUE(ZEDELogContainer("b", {valid, valid}).isValid());
    EXPECT_FALSE(ZEDELogContainer("b", {valid, invalid, valid}).isValid());
    // Valid logs log nothing, so the single message comes from the one log without a device.
    EXPECT_EQ(log.containing("is not valid.").size(), 1U);
}

TEST_F(ZEDELogContainerTest, PropertiesLogsWriteOnlyNonEmptyProperties) {
    auto log = zedetest::stamped(std::make_shared<ZEDELogWithProperties>());
    log->properties = ZEDEStringDictionary{};
    // An empty properties map is left out entirely.
    EXPECT_FALSE(log->serializeToDictionary().contains("properties"));
    log->properties = ZEDEStringDictionary{{"k", "v"}};
    EXPECT_EQ(log->serializeToDictionary()["properties"], ZEDEJson::parse(R"({"k":"v"})"));
    auto other = zedetest::stamped(std::make_shared<ZEDELogWithProperties>());
    // Properties take part in equality: the other log has none until it gets the same map.
    EXPECT_FALSE(log->isEqual(*other));
    other->properties = log->properties;
    EXPECT_TRUE(log->isEqual(*other));
}

// Logs of every kind the core knows, with text that is hard to print: the
// compact text is written without a tree and must match the tree's text.
std::vector<std::shared_ptr<ZEDEAbstractLog>> variedLogs() {
    std::vector<std::shared_ptr<ZEDEAbstractLog>> logs;
    logs.push_back(zedetest::stamped(std::make_shared<ZEDEAbstractLog>()));

    // Not stamped, so it has no fields and serializes to an empty object.
    auto bare = std::make_shared<ZEDEAbstractLog>();
    logs.push_back(bare);

    // Its strings hold quotes, backslashes, a slash, control bytes and raw high bytes. Together
    // with an empty group id, the lowest 64-bit API level and a negative offset, they test
    // escaping and number writing.
    auto odd = zedetest::stamped(std::make_shared<ZEDEAbstractLog>());
    odd->type = "t\"y\\p/e\n\x01\x7f";
    odd->userId = "\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80 \xED\xA0\x80 \xC0\xAF \xFF cut \xE4\xB8";
    odd->distributionGroupId = "";
    odd->device->osApiLevel = std::numeric_limits<std::int64_t>::min();
    odd->device->timeZoneOffset = -720;
    odd->device->wrapperSdkName = "wrapper\t\"name\"";
    odd->device->liveUpdatePackageHash = "\xF4\x90\x80\x80";
    odd->device->carrierName = "Sw\xC3\xADsscom";
    logs.push_back(odd);

    auto services = zedetest::stamped(std::make_shared<ZEDEStartServiceLog>());
    // A start-service log with an unusual service name, and another with an empty list.
    services->services = std::vector<std::string>{"Analytics", "Crashes", "\x80"};
    logs.push_back(services);
    auto noServices = zedetest::stamped(std::make_shared<ZEDEStartServiceLog>());
    noServices->services = std::vector<std::string>{};
    logs.push_back(noServices);

    auto properties = zedetest::stamped(std::make_shared<ZEDELogWithProperties>());
    properties->properties =
        ZEDEStringDictionary{{"\xC3\xA9t\xC3\xA9", "\x1f\x00!"}, {"k", "\xED\xBF\xBF"}, {"url", "a/b"}};
    logs.push_back(properties);

    auto custom = zedetest::stamped(std::make_shared<ZEDECustomPropertiesLog>());
    // One custom property of each kind: clear, boolean, integer, and several reals (a whole one, a
    // huge one, a very small one and NaN), plus a date and text that needs escapes.
    custom->properties = ZEDECustomPropertyMap{
        {"clear", ZEDECustomPropertyClear{}},
        {"flag", true},
        {"count", std::int64_t{-42}},
        {"ratio", 0.1},
        {"huge", 1e300},
        {"whole", 3.0},
        {"tiny", 5e-324},
        {"nan", std::nan("")},
        {"when", zedetest::utc(2001, 2, 3, 4, 5, 6, 7)},
        {"text", std::string("\xE2\x82\xAC \"quoted\"\r\n")},
    };
    logs.push_back(custom);

    // A Common Schema log built by hand, not stamped, with data properties parsed from JSON that
    // holds nesting, a null and a real.
    auto schema = std::make_shared<ZEDECommonSchemaLog>();
    schema->ver = "3.0";
    schema->name = "app.\xE4\xBA\x8B\xE4\xBB\xB6";
    schema->timestamp = zedetest::utc(2024, 1, 31, 23, 59, 59, 5);
    schema->iKey = "o:key";
    schema->flags = 257;
    schema->ext = std::make_shared<ZEDECSExtensions>();
    schema->data = std::make_shared<ZEDECSData>();
    schema->data->setProperties(
        ZEDEPropertyTree::parse(R"({"b":1.5,"baseData":{"x":"a/b","y":[1,-2,null,true]},"baseType":"T"})"));
    logs.push_back(schema);
    return logs;
}

TEST_F(ZEDELogContainerTest, CompactTextIsTheTreesTextForVariedLogs) {
    const auto logs = variedLogs();
    ZEDEJson list = ZEDEJson::array();
    // Each log's own compact text must equal the print of its own tree before the container writes
    // them together.
    for (const auto& log : logs) {
        list.push_back(log->serializeToDictionary());
        EXPECT_EQ(log->serializeLogWithPrettyPrinting(false), ZEDEJsonText(log->serializeToDictionary()))
            << log->className();
    }
    ZEDEJson body = ZEDEJson::object();
    body["logs"] = list;
    const ZEDELogContainer container("batch", logs);
    // The container's compact and pretty texts must match the tree of {"logs":[...]} built from
    // the same dictionaries.
    EXPECT_EQ(container.serializeLog(), ZEDEJsonText(body));
    EXPECT_EQ(container.serializeLogWithPrettyPrinting(true), ZEDEJsonText(body, true));
}

// The tree's compact text of a container holding `logs`.
std::string treeText(const std::vector<std::shared_ptr<ZEDEAbstractLog>>& logs) {
    ZEDEJson list = ZEDEJson::array();
    for (const auto& log : logs) {
        list.push_back(log->serializeToDictionary());
    }
    ZEDEJson body = ZEDEJson::object();
    body["logs"] = std::move(list);
    return ZEDEJsonText(body);
}

// The writer copies a device it wrote for the log before instead of writing it
// again: batches where logs share devices, in runs or interleaved, or hold
// equal but distinct ones, must still read as the tree prints them, and a
// device changed between two batches must show its change.
TEST_F(ZEDELogContainerTest, SharedDevicesComeOutAsTheTreePrintsThemInRandomBatches) {
    // A fixed seed makes a failing round reproduce on every run.
    std::mt19937 random(20261213);
    // The device pool holds two sample devices (the second given another locale), the unusual
    // device from variedLogs, and nullptr for logs without a device. With only four choices, a
    // batch of several logs often repeats a device.
    std::vector<std::shared_ptr<ZEDEDevice>> devices = {zedetest::sampleDevice(), zedetest::sampleDevice(),
                                                        variedLogs()[2]->device, nullptr};
    devices[1]->locale = "de_CH";
    for (int round = 0; round < 300; ++round) {
        std::vector<std::shared_ptr<ZEDEAbstractLog>> logs;
        // Batches hold 1 to 12 logs.
        const int count = std::uniform_int_distribution<int>(1, 12)(random);
        for (int i = 0; i < count; ++i) {
            // Fresh logs each time: their devices are replaced below.
            auto fresh = variedLogs();
            auto log = fresh[std::uniform_int_distribution<std::size_t>(0, fresh.size() - 1)(random)];
            // Logs in one batch often get the same device pointer, which is what makes the writer
            // copy a device it has already written.
            log->device = devices[std::uniform_int_distribution<std::size_t>(0, devices.size() - 1)(random)];
            logs.push_back(std::move(log));
        }
        const ZEDELogContainer container("batch", logs);
        ASSERT_EQ(container.serializeLog(), treeText(logs)) << "round " << round;
        // Two pooled devices are changed after the first write, and the same container is
        // serialized again. The second text must show the new screen size (its quote and newline
        // escaped) and the new offset, so nothing kept from the first call may be reused.
        devices[0]->screenSize = std::to_string(round) + "x\"\n";
        devices[1]->timeZoneOffset = round;
        ASSERT_EQ(container.serializeLog(), treeText(logs)) << "round " << round << " after a change";
    }
}

}  // namespace
