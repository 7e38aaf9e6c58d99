/*
 * Checks the base log model using the shared samples. stamped fills a log with sample fields, and
 * logEverything turns on capture so validity messages can be read back from the fixture's log
 * member. The tests cover the JSON text of the fields that are set, slash escaping, which missing
 * field isValid reports, what isEqual compares, and the token set. They also cover conversion to
 * Common Schema logs, one per token, with the device spread over the ext sections. At the end come
 * the static helpers for OS version, SDK version and time-zone text, and the start-service
 * subclass.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ZedEzedid/Internals/Model/CommonSchema/ZEDECommonSchemaLog.h"
#include "ZedEzedid/Internals/Model/ZEDEAbstractLog.h"
#include "ZedEzedid/Internals/Model/ZEDEStartServiceLog.h"
#include "tests/ZedEzedid/Internals/Model/ModelSamples.h"
#include "tests/ZedEzedid/LoggerFixture.h"

namespace {

using namespace zedezedid;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using zedetest::sampleDevice;
using zedetest::stamped;

class ZEDEAbstractLogTest : public zedetest::LoggerFixture {
protected:
    ZEDEAbstractLogTest() { logEverything(); }
    // Named log_ because the LoggerFixture member log already holds the captured messages.
    std::shared_ptr<ZEDEAbstractLog> log_ = stamped(std::make_shared<ZEDEAbstractLog>());
};

TEST_F(ZEDEAbstractLogTest, SerializesThePresentBaseFields) {
    log_->distributionGroupId = "group";
    log_->device.reset();
    log_->tag = std::make_shared<int>(1);
    log_->addTransmissionTargetToken("tok-1");
    // The reset device, the tag and the token are absent from the output. The stamped fields and
    // the group id appear, in exactly this order.
    EXPECT_EQ(log_->serializeLogWithPrettyPrinting(false),
              R"({"type":"event","timestamp":"2023-04-05T06:07:08.123Z","sid":"session/1",)"
              R"("distributionGroupId":"group","userId":"alice"})");
    // A default log has no fields set, and unset fields are skipped rather than written, giving
    // "{}".
    EXPECT_EQ(ZEDEAbstractLog().serializeLogWithPrettyPrinting(false), "{}");
}

TEST_F(ZEDEAbstractLogTest, SlashesAreNeverEscapedAndStoredEscapesSurvive) {
    log_->sid = "a/b";
    log_->userId = "a\\/b";
    // The slash is written unescaped while the stored backslash is doubled, and parsing gives back
    // the stored two-character sequence intact.
    const auto text = *log_->serializeLogWithPrettyPrinting(false);
    EXPECT_THAT(text, HasSubstr(R"("sid":"a/b")"));
    EXPECT_THAT(text, HasSubstr(R"("userId":"a\\/b")"));
    EXPECT_EQ(ZEDEJson::parse(text)["userId"], "a\\/b");
}

TEST_F(ZEDEAbstractLogTest, ValidityNamesTheFirstMissingField) {
    // Each row breaks one or two fields, and the message must name the earlier field in the order
    // type, timestamp, device; resetting type and timestamp together must therefore report type.
    // The last row shows that a device missing its locale counts as an invalid device.
    const struct {
        const char* field;
        void (*breakIt)(ZEDEAbstractLog&);
    } rows[] = {
        {"type", [](ZEDEAbstractLog& l) { l.type.reset(), l.timestamp.reset(); }},
        {"timestamp", [](ZEDEAbstractLog& l) { l.timestamp.reset(), l.device.reset(); }},
        {"device", [](ZEDEAbstractLog& l) { l.device.reset(); }},
        {"device", [](ZEDEAbstractLog& l) { l.device->locale.reset(); }},
    };
    for (const auto& row : rows) {
        auto log = stamped(std::make_shared<ZEDEAbstractLog>());
        row.breakIt(*log);
        // this->log is the fixture's message capture; the loop's own log variable shadows it.
        this->log.clear();
        EXPECT_FALSE(log->isValid());
        EXPECT_FALSE(
            this->log.containing(std::string("ZEDEAbstractLog: \"") + row.field + "\" is not valid.").empty())
            << row.field;
    }
    this->log.clear();
    // The untouched stamped log is valid and logs nothing.
    EXPECT_TRUE(log_->isValid());
    EXPECT_TRUE(this->log.texts().empty());
}

TEST_F(ZEDEAbstractLogTest, EqualityIgnoresTokensButNotTheTag) {
    auto other = stamped(std::make_shared<ZEDEAbstractLog>());
    other->addTransmissionTargetToken("x-1");
    // Tokens are not compared, so an extra token still leaves the logs equal. A different tag
    // makes them unequal until log_ shares other's tag.
    EXPECT_TRUE(log_->isEqual(*other));
    other->tag = std::make_shared<int>(2);
    EXPECT_FALSE(log_->isEqual(*other));
    log_->tag = other->tag;
    EXPECT_TRUE(log_->isEqual(*other));
    // Device fields take part in equality, and a device compared with a log is not equal.
    other->device->screenSize = "1x1";
    EXPECT_FALSE(log_->isEqual(*other));
    EXPECT_FALSE(log_->isEqual(*sampleDevice()));
}

TEST_F(ZEDEAbstractLogTest, TokensAreASet) {
    // With no token added, the token set reads as nullopt, not an empty set. Adding keeps one copy
    // of each token, in sorted order.
    EXPECT_EQ(log_->transmissionTargetTokens(), std::nullopt);
    log_->addTransmissionTargetToken("b-1");
    log_->addTransmissionTargetToken("a-1");
    log_->addTransmissionTargetToken("b-1");
    EXPECT_EQ(log_->transmissionTargetTokens(), (std::set<std::string>{"a-1", "b-1"}));
    log_->setTransmissionTargetTokens(std::nullopt);
    // Clearing the tokens leaves nothing to convert, so no list is returned at all.
    EXPECT_EQ(log_->toCommonSchemaLogsWithFlags(1), std::nullopt);
}

TEST_F(ZEDEAbstractLogTest, ConvertsToOneCommonSchemaLogPerToken) {
    log_->addTransmissionTargetToken("key1-rest");
    log_->addTransmissionTargetToken("key2");
    // Produces one Common Schema log per token, in the set's order. iKey is "o:" plus the token's
    // text before the dash, so "key1-rest" gives "o:key1" and "key2", which has no dash, gives
    // "o:key2".
    const auto logs = log_->toCommonSchemaLogsWithFlags(2);
    ASSERT_TRUE(logs);
    ASSERT_EQ(logs->size(), 2U);
    EXPECT_EQ((*logs)[0]->transmissionTargetTokens(), (std::set<std::string>{"key1-rest"}));
    EXPECT_EQ((*logs)[0]->iKey, "o:key1");
    EXPECT_EQ((*logs)[1]->transmissionTargetTokens(), (std::set<std::string>{"key2"}));
    EXPECT_EQ((*logs)[1]->iKey, "o:key2");
    // Every converted log copies the timestamp, takes the flags passed in and sets version "3.0".
    for (const auto& cs : *logs) {
        EXPECT_EQ(cs->timestamp, log_->timestamp);
        EXPECT_EQ(cs->flags, 2);
        EXPECT_EQ(cs->ver, "3.0");
    }
}

TEST_F(ZEDEAbstractLogTest, TheCommonSchemaFormCarriesTheDevice) {
    // Device fields are spread over the ext sections. userId gains "c:", a timeZoneOffset of 345
    // minutes becomes "+05:45", and OS version and build are joined as combineOsVersion does.
    const auto cs = log_->toCommonSchemaLogForTargetToken("abc-def", 1);
    cs->name = "event.name";
    EXPECT_EQ(
        ZEDEJsonText(cs->serializeToDictionary()),
        R"({"ver":"3.0","name":"event.name","time":"2023-04-05T06:07:08.123Z","iKey":"o:abc","flags":1,)"
        R"("ext":{"protocol":{"devMake":"LENOVO","devModel":"20XW"},)"
        R"("user":{"localId":"c:alice","locale":"zh-Hans-CN"},)"
        R"j("os":{"ver":"Version 12 (Build Debian GNU/Linux 12 (bookworm))","name":"Linux"},)j"
        R"("app":{"id":"I:org.scrivloom.Scrivloom","ver":"0.1.0","locale":"en"},)"
        R"("sdk":{"libVer":"zedezedid.linux-4.1.1"},"loc":{"tz":"+05:45"}}})");
    EXPECT_TRUE(cs->isValid());
    // The device section exists but holds nothing, so it serializes to null and is left out of the
    // text above.
    ASSERT_TRUE(cs->ext->deviceExt);
    EXPECT_TRUE(cs->ext->deviceExt->serializeToDictionary().is_null());

    log_->userId = "x:already";
    log_->device->osBuild.reset();
    log_->device->sdkName.reset();
    // A token with nothing before the dash gives no iKey, and a userId already carrying "x:" is
    // kept as is. Without a build the OS version is just "Version 12", and without an SDK name
    // libVer stays unset.
    const auto other = log_->toCommonSchemaLogForTargetToken("-lead", 0);
    EXPECT_EQ(other->iKey, std::nullopt);
    EXPECT_EQ(other->ext->userExt->localId, "x:already");
    EXPECT_EQ(other->ext->osExt->ver, "Version 12");
    EXPECT_EQ(other->ext->sdkExt->libVer, std::nullopt);
}

TEST(ZEDEAbstractLogHelpers, CombinesVersionsAndTimeZones) {
    using L = ZEDEAbstractLog;
    // combineOsVersion drops a missing or empty build, keeps a lone build in brackets, and returns
    // nullopt for an empty version with no build. combineSDKLibVer joins its parts with "-" and
    // returns nullopt for an empty version or a missing name. Offsets in minutes become sign,
    // hours and minutes, keeping "-" when the hours are zero: -30 gives "-00:30".
    EXPECT_EQ(L::combineOsVersion("13.4.1", "22F82"), "Version 13.4.1 (Build 22F82)");
    EXPECT_EQ(L::combineOsVersion("13.4.1", std::nullopt), "Version 13.4.1");
    EXPECT_EQ(L::combineOsVersion("13.4.1", ""), "Version 13.4.1");
    EXPECT_EQ(L::combineOsVersion(std::nullopt, "22F82"), "(Build 22F82)");
    EXPECT_EQ(L::combineOsVersion("", std::nullopt), std::nullopt);
    EXPECT_EQ(L::combineSDKLibVer("a", "1"), "a-1");
    EXPECT_EQ(L::combineSDKLibVer("a", ""), std::nullopt);
    EXPECT_EQ(L::combineSDKLibVer(std::nullopt, "1"), std::nullopt);
    const std::pair<std::int64_t, const char*> zones[] = {
        {120, "+02:00"}, {-210, "-03:30"}, {345, "+05:45"}, {0, "+00:00"}, {-30, "-00:30"}, {-720, "-12:00"}};
    for (const auto& [minutes, text] : zones) {
        EXPECT_EQ(L::convertTimeZoneOffsetToISO8601(minutes), text);
    }
}

TEST_F(ZEDEAbstractLogTest, AStartServiceLogNamesTheServices) {
    auto log = stamped(std::make_shared<ZEDEStartServiceLog>());
    // The start-service log sets its own type when constructed. Its services are written as a JSON
    // array and take part in equality.
    EXPECT_EQ(log->type, "startService");
    log->type = "startService";
    log->services = std::vector<std::string>{"Analytics", "Crashes"};
    const auto json = log->serializeToDictionary();
    EXPECT_EQ(json["services"], ZEDEJson::parse(R"(["Analytics","Crashes"])"));
    EXPECT_EQ(json["type"], "startService");
    auto other = stamped(std::make_shared<ZEDEStartServiceLog>());
    other->type = "startService";
    EXPECT_FALSE(log->isEqual(*other));
    other->services = log->services;
    EXPECT_TRUE(log->isEqual(*other));
    EXPECT_TRUE(log->isValid());
}

}  // namespace
