#include <gtest/gtest.h>

#include <random>
#include <string>
#include <typeinfo>
#include <vector>

#include "ZedEzedidAnalytics/ZEDEAnalytics.h"
#include "tests/ZedEzedid/LoggerFixture.h"

namespace {

using namespace zedezedid;

// A string property of a kind of the application's own.
class LabelProperty : public ZEDEStringTypedProperty {};

class ZEDEAnalyticsValidationTest : public zedetest::LoggerFixture {
protected:
    ZEDEAnalyticsValidationTest() { logEverything(); }

    // A text of `length` characters drawn from ASCII, two-byte, three-byte
    // and four-byte (two UTF-16 units) characters, so byte and unit lengths
    // fall on both sides of the limits.
    std::string text(std::size_t length) {
        static const char* const characters[] = {"k", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
        std::string made;
        const auto mix = std::uniform_int_distribution<int>(0, 4)(random_);
        for (std::size_t i = 0; i < length; ++i) {
            const auto pick = std::uniform_int_distribution<int>(0, 3)(random_);
            made += characters[pick < mix ? pick : 0];
        }
        return made;
    }
    std::size_t pick(std::size_t low, std::size_t high) {
        return std::uniform_int_distribution<std::size_t>(low, high)(random_);
    }
    std::size_t length() {
        const std::size_t lengths[] = {0, 1, 40, 62, 63, 64, 124, 125, 126, 130};
        return lengths[pick(0, std::size(lengths) - 1)];
    }

    // A property of any kind, mostly as the setters make them, sometimes
    // named apart from its key, unnamed, of a foreign type text or of a
    // kind derived from one of the five.
    std::shared_ptr<ZEDETypedProperty> property(const std::string& key) {
        std::shared_ptr<ZEDETypedProperty> made;
        switch (pick(0, 5)) {
            case 0: {
                auto string = std::make_shared<ZEDEStringTypedProperty>();
                if (pick(0, 9) > 0) {
                    string->value = text(length());
                }
                made = string;
                break;
            }
            case 1:
                made = std::make_shared<ZEDEBooleanTypedProperty>();
                break;
            case 2:
                made = std::make_shared<ZEDELongTypedProperty>();
                break;
            case 3:
                made = std::make_shared<ZEDEDoubleTypedProperty>();
                break;
            case 4:
                made = std::make_shared<ZEDEDateTimeTypedProperty>();
                break;
            default: {
                auto label = std::make_shared<LabelProperty>();
                label->value = text(length());
                made = label;
            }
        }
        made->name = key;
        switch (pick(0, 19)) {
            case 0:
                made->name = key + "x";
                break;
            case 1:
                made->name.reset();
                break;
            case 2:
                made->type = "string";
                break;
            default:
                break;
        }
        return made;
    }

    std::mt19937 random_{20261213};
};

// What a check of the container must keep: per entry its key, kind, type,
// name and value.
std::vector<std::string> described(const ZEDEEventProperties& properties) {
    std::vector<std::string> entries;
    const auto snapshot = properties.snapshot();
    for (const auto& [key, property] : *snapshot) {
        entries.push_back(key + " " + typeid(*property).name() + " " +
                          ZEDEJsonText(property->serializeToDictionary()));
    }
    return entries;
}

TEST_F(ZEDEAnalyticsValidationTest, SharedEntriesAreWhatCheckedCopiesWouldBe) {
    int shared = 0;
    for (int round = 0; round < 3000; ++round) {
        ZEDEEventProperties properties;
        const auto count = pick(0, 3) == 0 ? pick(19, 23) : pick(0, 20);
        for (std::size_t i = 0; i < count; ++i) {
            const auto key = text(length());
            properties.setTypedProperty(property(key), key);
        }
        log.clear();
        const auto checked = ZEDEAnalytics::validateZedEzedidEventProperties(properties);
        const auto checkedLog = log.texts();
        log.clear();
        const auto copied = ZEDEAnalytics::validCopyOfZedEzedidEventProperties(*properties.snapshot());
        ASSERT_EQ(described(*checked), described(*copied)) << "round " << round;
        ASSERT_EQ(checkedLog, log.texts()) << "round " << round;
        shared += checked->snapshot() == properties.snapshot();
    }
    // Both paths were taken often.
    EXPECT_GT(shared, 150);
    EXPECT_LT(shared, 2850);
}

}  // namespace
