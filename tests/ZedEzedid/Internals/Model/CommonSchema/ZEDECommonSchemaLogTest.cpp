#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "ZedEzedid/Internals/Model/CommonSchema/ZEDECSEpochAndSeq.h"
#include "ZedEzedid/Internals/Model/CommonSchema/ZEDECommonSchemaLog.h"
#include "ZedEzedid/Internals/Model/CommonSchema/ZEDEOrderedDictionary.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"
#include "tests/ZedEzedid/Internals/Model/ModelSamples.h"
#include "tests/ZedEzedid/LoggerFixture.h"

namespace {

using namespace zedezedid;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::shared_ptr<ZEDECommonSchemaLog> minimalLog() {
    auto log = std::make_shared<ZEDECommonSchemaLog>();
    log->ver = "3.0";
    log->name = "app.event";
    log->timestamp = zedetest::utc(2024, 1, 31, 23, 59, 59, 5);
    return log;
}

class ZEDECommonSchemaLogTest : public zedetest::LoggerFixture {
protected:
    ZEDECommonSchemaLogTest() { logEverything(); }
};

TEST_F(ZEDECommonSchemaLogTest, MembersComeInTheirFixedOrderAndFlagsZeroIsLeftOut) {
    auto log = minimalLog();
    log->type = "event";
    log->device = zedetest::sampleDevice();
    log->sid = "s";
    log->cV = "cv";
    log->popSample = 50;
    log->data = std::make_shared<ZEDECSData>();
    log->data->setProperties(ZEDEPropertyTree::parse(R"({"b":1,"baseData":{"x":"a/b"},"baseType":"T"})"));
    log->ext = std::make_shared<ZEDECSExtensions>();
    log->iKey = "o:key";
    EXPECT_EQ(ZEDEJsonText(log->serializeToDictionary()),
              R"({"ver":"3.0","name":"app.event","time":"2024-01-31T23:59:59.005Z","iKey":"o:key","ext":{},)"
              R"("data":{"baseType":"T","baseData":{"x":"a/b"},"b":1}})");
    log->flags = 1;
    EXPECT_THAT(ZEDEJsonText(log->serializeToDictionary()), HasSubstr(R"("iKey":"o:key","flags":1,"ext")"));
    EXPECT_EQ(ZEDEJsonText(std::make_shared<ZEDECommonSchemaLog>()->serializeToDictionary()), "{}");
}

TEST_F(ZEDECommonSchemaLogTest, ValidityNeedsTimeVersionAndName) {
    auto log = minimalLog();
    EXPECT_TRUE(log->isValid());  // no type, no device
    const struct {
        const char* field;
        void (*breakIt)(ZEDECommonSchemaLog&);
    } rows[] = {
        {"timestamp", [](ZEDECommonSchemaLog& l) { l.timestamp.reset(), l.ver.reset(); }},
        {"ver", [](ZEDECommonSchemaLog& l) { l.ver.reset(), l.name.reset(); }},
        {"name", [](ZEDECommonSchemaLog& l) { l.name.reset(), l.type = "event"; }},
    };
    for (const auto& row : rows) {
        auto broken = minimalLog();
        row.breakIt(*broken);
        this->log.clear();
        EXPECT_FALSE(broken->isValid());
        EXPECT_EQ(
            this->log.containing(std::string("ZEDECommonSchemaLog: \"") + row.field + "\" is not valid.")
                .size(),
            1U);
    }
}

TEST_F(ZEDECommonSchemaLogTest, EmptyExtensionsLeaveNoMember) {
    ZEDECSExtensions ext;
    ext.protocolExt = std::make_shared<ZEDEProtocolExtension>();
    ext.userExt = std::make_shared<ZEDEUserExtension>();
    ext.appExt = std::make_shared<ZEDEAppExtension>();
    ext.netExt = std::make_shared<ZEDENetExtension>();
    ext.metadataExt = std::make_shared<ZEDEMetadataExtension>();
    ext.sdkExt = std::make_shared<ZEDESDKExtension>();
    ext.osExt = std::make_shared<ZEDEOSExtension>();
    ext.locExt = std::make_shared<ZEDELocExtension>();
    ext.deviceExt = std::make_shared<ZEDEDeviceExtension>();
    EXPECT_EQ(ZEDEJsonText(ext.serializeToDictionary()), "{}");
    EXPECT_TRUE(ext.isValid());

    ext.sdkExt->seq = 5;
    ext.protocolExt->ticketKeys = std::vector<std::string>{"t1"};
    ext.metadataExt->setMetadata(ZEDEPropertyTree::parse(R"({"f":{"a":1}})"));
    ext.netExt->provider = "carrier";
    ext.deviceExt->localId = "d:1";
    EXPECT_EQ(ZEDEJsonText(ext.serializeToDictionary()),
              R"({"metadata":{"f":{"a":1}},"protocol":{"ticketKeys":["t1"]},"device":{"localId":"d:1"},)"
              R"("net":{"provider":"carrier"},"sdk":{"seq":5}})");
}

TEST_F(ZEDECommonSchemaLogTest, TheSdkExtensionWritesTheInstallIdAndANonZeroSequence) {
    ZEDESDKExtension sdk;
    sdk.installId = "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D";
    sdk.epoch = "E";
    sdk.libVer = "zedezedid.linux-4.1.1";
    EXPECT_EQ(
        ZEDEJsonText(sdk.serializeToDictionary()),
        R"({"libVer":"zedezedid.linux-4.1.1","epoch":"E","installId":"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"})");
    ZEDECSEpochAndSeq sequence("epoch");
    EXPECT_EQ(sequence.seq, 0U);
    EXPECT_EQ(sequence.epoch, "epoch");
}

TEST_F(ZEDECommonSchemaLogTest, EqualityWalksEveryField) {
    EXPECT_TRUE(minimalLog()->isEqual(*minimalLog()));
    const std::function<void(ZEDECommonSchemaLog&)> changes[] = {
        [](ZEDECommonSchemaLog& l) { l.popSample = 1; },
        [](ZEDECommonSchemaLog& l) { l.cV = "v"; },
        [](ZEDECommonSchemaLog& l) { l.flags = 2; },
        [](ZEDECommonSchemaLog& l) { l.iKey = "o:k"; },
        [](ZEDECommonSchemaLog& l) { l.ext = std::make_shared<ZEDECSExtensions>(); },
        [](ZEDECommonSchemaLog& l) { l.data = std::make_shared<ZEDECSData>(); },
        [](ZEDECommonSchemaLog& l) { l.type = "event"; },
    };
    for (const auto& change : changes) {
        auto changed = minimalLog();
        change(*changed);
        EXPECT_FALSE(minimalLog()->isEqual(*changed));
    }
    ZEDEMetadataExtension a, b;
    EXPECT_TRUE(a.isEqual(b));
    b.setMetadata(ZEDEPropertyTree::object());
    EXPECT_FALSE(a.isEqual(b));
    ZEDEProtocolExtension p, q;
    q.ticketKeys = std::vector<std::string>{};
    EXPECT_FALSE(p.isEqual(q));
}

TEST(ZEDEOrderedDictionary, KeepsFirstInsertionOrder) {
    ZEDEOrderedDictionary dictionary;
    dictionary.setObject(1, "b");
    dictionary.setObject(2, "a");
    dictionary.setObject(3, "b");
    EXPECT_THAT(dictionary.keyEnumerator(), ElementsAre("b", "a"));
    EXPECT_EQ(*dictionary.objectForKey("b"), 3);
    EXPECT_EQ(dictionary.objectForKey("c"), nullptr);
    EXPECT_EQ(dictionary.count(), 2U);
    auto copy = dictionary.mutableCopy();
    EXPECT_TRUE(copy.isEqualToDictionary(dictionary));
    dictionary.removeAllObjects();
    dictionary.setObject(2, "a");
    dictionary.setObject(3, "b");
    EXPECT_EQ(ZEDEJsonText(dictionary.json()), R"({"a":2,"b":3})");
    EXPECT_FALSE(copy.isEqualToDictionary(dictionary));
    EXPECT_EQ(ZEDEJsonText(copy.json()), R"({"b":3,"a":2})");
}

TEST(ZEDECSData, PutsBaseTypeAndBaseDataFirst) {
    ZEDECSData data;
    EXPECT_TRUE(data.serializeToDictionary().is_null());
    data.setProperties(ZEDEPropertyTree::parse(R"({"a":true,"baseData":{},"z":[1,2.5]})"));
    EXPECT_EQ(ZEDEJsonText(data.serializeToDictionary()), R"({"baseData":{},"a":true,"z":[1,2.5]})");
    EXPECT_TRUE(data.isValid());
}

}  // namespace
