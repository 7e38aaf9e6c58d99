/*
 * Tests for the event property container: the typed setters, the refused calls that log an error,
 * merging, equality, keyed archiving, and copies that share entries yet never see each other's
 * changes. Most cases compare serializeToArray output against parsed JSON. A JSON array compares
 * in order, so every such expectation also fixes that the array comes out sorted by key. The
 * fixture logs everything, so a test can count the lines one call writes. It also registers the
 * analytics archive classes, which the archiving tests need before any write or read.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

#include "ZedEzedid/Internals/Util/ZEDEUtility.h"
#include "ZedEzedidAnalytics/Internals/Model/ZEDEAnalyticsArchiveClasses.h"
#include "ZedEzedidAnalytics/Model/ZEDEEventProperties.h"
#include "tests/ZedEzedid/LoggerFixture.h"
#include "tests/ZedEzedid/ManualNow.h"

namespace {

using namespace zedezedid;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::SizeIs;

class ZEDEEventPropertiesTest : public zedetest::LoggerFixture {
protected:
    ZEDEEventPropertiesTest() {
        logEverything();
        ZEDERegisterAnalyticsArchiveClasses();
    }
};

TEST_F(ZEDEEventPropertiesTest, EachSetterStoresItsKindAsJson) {
    ZEDEEventProperties properties;
    // Every setter takes the value first and the key second and returns the container, so calls
    // chain; here the string "text" lands under the key "s".
    properties.setString("text", "s")
        .setBool(true, "b")
        .setInt64(-9007199254740993, "l")
        .setDouble(2.5, "d")
        .setDate(zedetest::utc(2024, 2, 29, 23, 59, 58, 7), "t");
    // The properties were set in the order s, b, l, d, t but are expected as b, d, l, s, t,
    // because the array is ordered by key rather than by insertion.
    EXPECT_EQ(properties.serializeToArray(), ZEDEJson::parse(R"([
        {"type":"boolean","name":"b","value":true},
        {"type":"double","name":"d","value":2.5},
        {"type":"long","name":"l","value":-9007199254740993},
        {"type":"string","name":"s","value":"text"},
        {"type":"dateTime","name":"t","value":"2024-02-29T23:59:58.007Z"}])"));
    EXPECT_EQ(properties.count(), 5U);
    // Calls that are accepted write no log line at all.
    EXPECT_TRUE(log.texts().empty());
}

TEST_F(ZEDEEventPropertiesTest, ASetterReplacesAnEarlierPropertyOfAnyKind) {
    ZEDEEventProperties properties;
    // The long under "k" replaces the string under "k" even though the kind differs, which leaves
    // a single entry.
    properties.setString("first", "k").setInt64(7, "k");
    EXPECT_EQ(properties.serializeToArray(), ZEDEJson::parse(R"([{"type":"long","name":"k","value":7}])"));
}

TEST_F(ZEDEEventPropertiesTest, RefusedCallsLeaveTheContainerAsItWasWithOneError) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each row names a refused call, runs it on a container, and gives the text that its one error
    // line must hold.
    const struct {
        const char* what;
        std::function<ZEDEEventProperties&(ZEDEEventProperties&)> call;
        const char* message;
    } rows[] = {{"string without key", [](auto& p) -> auto& {return p.setString("v", std::nullopt);
}
, "Key cannot be null. Property will not be added."
}  // namespace
, {"string without value", [](auto& p) -> auto& {return p.setString(std::nullopt, "k");
}
, "Value cannot be null. Property will not be added."
}
, {"date without value", [](auto& p) -> auto& {return p.setDate(std::nullopt, "k");
}
, "Value cannot be null. Property will not be added."
}
, {"date without key", [](auto& p) -> auto& {return p.setDate(Date(), std::nullopt);
}
, "Key cannot be null. Property will not be added."
}
, {"long without key", [](auto& p) -> auto& {return p.setInt64(1, std::nullopt);
}
, "Key cannot be null. Property will not be added."
}
, {"bool without key", [](auto& p) -> auto& {return p.setBool(true, std::nullopt);
}
, "Key cannot be null. Property will not be added."
}
, {"NaN", [nan](auto& p) -> auto& {return p.setDouble(nan, "k");
}
, "Double value for property 'k' must be finite (cannot be INFINITY or NAN)."
}
, {"infinity", [inf](auto& p) -> auto& {return p.setDouble(inf, "k");
}
, "Double value for property 'k' must be finite (cannot be INFINITY or NAN)."
}
, {"minus infinity", [inf](auto& p) -> auto& {return p.setDouble(-inf, "k");
}
, "Double value for property 'k' must be finite (cannot be INFINITY or NAN)."
}
,
}
;
for (const auto& row : rows) {
    // Clearing the log for each row makes the size check count only the lines written by that
    // row's call.
    log.clear();
    ZEDEEventProperties properties;
    // A property set before the refused call lets the test see that nothing was removed or
    // replaced.
    properties.setInt64(3, "k");
    // Even a refused call returns the same container, so a chain of calls goes on after a refusal.
    EXPECT_EQ(&row.call(properties), &properties) << row.what;
    EXPECT_EQ(properties.serializeToArray(), ZEDEJson::parse(R"([{"type":"long","name":"k","value":3}])"))
        << row.what;
    ASSERT_THAT(log.texts(), SizeIs(1)) << row.what;
    EXPECT_THAT(log.texts()[0], HasSubstr("[ZedEzedidAnalytics] ERROR: ")) << row.what;
    // For doubles the message names the key, here 'k'.
    EXPECT_THAT(log.texts()[0], HasSubstr(row.message)) << row.what;
}
}

TEST_F(ZEDEEventPropertiesTest, AStringDictionaryBecomesStringProperties) {
    // The empty value under "b" is kept as an empty string, not dropped.
    ZEDEEventProperties properties(ZEDEStringDictionary{{"a", "1"}, {"b", ""}});
    EXPECT_EQ(properties.serializeToArray(), ZEDEJson::parse(R"([
        {"type":"string","name":"a","value":"1"},{"type":"string","name":"b","value":""}])"));
    EXPECT_FALSE(properties.isEmpty());
    EXPECT_TRUE(ZEDEEventProperties().isEmpty());
}

TEST_F(ZEDEEventPropertiesTest, MergingTakesTheOtherSideOnEqualKeys) {
    ZEDEEventProperties mine;
    // setString("mine", "kept") stores the key "kept" with the value "mine". The second call
    // writes "mine" under "shared", which the merge then replaces.
    mine.setString("mine", "kept").setString("mine", "shared");
    ZEDEEventProperties theirs;
    theirs.setInt64(2, "shared").setBool(false, "new");
    // On the shared key the merged-in side wins, kind included, so the string becomes the long 2.
    // The count check below shows that the container read from is left unchanged.
    mine.mergeEventProperties(theirs);
    EXPECT_EQ(mine.serializeToArray(), ZEDEJson::parse(R"([
        {"type":"string","name":"kept","value":"mine"},
        {"type":"boolean","name":"new","value":false},
        {"type":"long","name":"shared","value":2}])"));
    EXPECT_EQ(theirs.count(), 2U);
}

TEST_F(ZEDEEventPropertiesTest, EqualityComparesKeysKindsAndValues) {
    // make builds each container behind a shared_ptr so that the rows can hold them in a plain
    // array.
    const auto make = [](auto fill) {
        auto properties = std::make_shared<ZEDEEventProperties>();
        fill(*properties);
        return properties;
    };
    const auto base = make([](auto& p) { p.setInt64(1, "a").setString("x", "b"); });
    // Equality does not depend on the order in which properties were set.
    EXPECT_TRUE(base->isEqual(*make([](auto& p) { p.setString("x", "b").setInt64(1, "a"); })));
    EXPECT_TRUE(ZEDEEventProperties().isEqual(ZEDEEventProperties()));
    const struct {
        const char* what;
        std::shared_ptr<ZEDEEventProperties> other;
    } unequal[] = {
        {"other value", make([](auto& p) { p.setInt64(2, "a").setString("x", "b"); })},
        {"other kind", make([](auto& p) { p.setDouble(1, "a").setString("x", "b"); })},
        {"other key", make([](auto& p) { p.setInt64(1, "c").setString("x", "b"); })},
        {"one less", make([](auto& p) { p.setInt64(1, "a"); })},
        {"one more", make([](auto& p) { p.setInt64(1, "a").setString("x", "b").setBool(true, "c"); })},
    };
    // Each case is checked in both directions, so a comparison that walked only one side's keys
    // would fail the "one less" and "one more" rows.
    for (const auto& row : unequal) {
        EXPECT_FALSE(base->isEqual(*row.other)) << row.what;
        EXPECT_FALSE(row.other->isEqual(*base)) << row.what;
    }
}

TEST_F(ZEDEEventPropertiesTest, ArchivingKeepsEveryProperty) {
    auto properties = std::make_shared<ZEDEEventProperties>();
    // The values sit at edges of each kind: non-ASCII text that includes a character beyond the
    // basic plane, the smallest int64, a negative fraction, and a date at 999 ms.
    properties->setString("ü€😀", "s")
        .setBool(false, "b")
        .setInt64(INT64_MIN, "l")
        .setDouble(-0.125, "d")
        .setDate(zedetest::utc(1999, 12, 31, 23, 59, 59, 999), "t");
    const auto data = ZEDEUtility::archiveKeyedData(properties);
    ASSERT_TRUE(data);
    const auto restored = ZEDEUtility::unarchiveKeyedObject<ZEDEEventProperties>(data);
    ASSERT_TRUE(restored);
    // Both isEqual and the serialized arrays are compared, so a restored value of the wrong kind
    // or precision fails at least one of the checks.
    EXPECT_TRUE(restored->isEqual(*properties));
    EXPECT_EQ(restored->serializeToArray(), properties->serializeToArray());
}

TEST_F(ZEDEEventPropertiesTest, AnArchivedEntryThatIsNoPropertyFailsTheRead) {
    auto properties = std::make_shared<ZEDEEventProperties>();
    properties->setInt64(1, "l");
    auto data = ZEDEUtility::archiveKeyedData(properties);
    ASSERT_TRUE(data);
    // The archive is searched as text; the ASSERT makes sure the long entry's class name is found
    // there before it is overwritten.
    std::string text(data->begin(), data->end());
    const auto at = text.find("ZEDELongTypedProperty");
    ASSERT_NE(at, std::string::npos);
    // Renaming the entry's class to the container's class makes the stored entry decode as
    // something that is not a property.
    text.replace(at, std::string("ZEDELongTypedProperty").size(), "ZEDEEventProperties");
    // Such an archive must read as nothing rather than as a partial container, and must log
    // exactly one ERROR line.
    EXPECT_FALSE(ZEDEUtility::unarchiveKeyedObject<ZEDEEventProperties>(Data(text.begin(), text.end())));
    EXPECT_THAT(log.containing("ERROR"), SizeIs(1));
}

TEST_F(ZEDEEventPropertiesTest, ManyThreadsFillAndReadOneContainer) {
    auto properties = std::make_shared<ZEDEEventProperties>();
    std::vector<std::thread> threads;
    // Eight threads each add 200 keys of the form "t.i", all of them distinct. Every thread also
    // writes the string "v" under the one key "shared".
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                const auto key = std::to_string(t) + "." + std::to_string(i);
                properties->setInt64(i, key).setString("v", "shared");
                ZEDEEventProperties other;
                // The merge puts a bool under the key just set and replaces the long, so it adds
                // no new key.
                other.setBool(true, key);
                properties->mergeEventProperties(other);
                EXPECT_FALSE(properties->serializeToArray().empty());
                // The thread has already set "shared", so no copy taken in the middle of other
                // threads' writes may come out empty.
                EXPECT_FALSE(properties->copy()->isEmpty());
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // 8 × 200 = 1600 distinct thread keys, plus the single "shared" key, gives 1601.
    EXPECT_EQ(properties->count(), 8U * 200U + 1U);
}

TEST_F(ZEDEEventPropertiesTest, ContainersSharingEntriesNeverSeeEachOthersChanges) {
    // fill sets the keys s, l and b, and every case starts from this state.
    const auto fill = [](ZEDEEventProperties& p) {
        p.setString("text", "s").setInt64(1, "l").setBool(true, "b");
    };
    const struct {
        const char* what;
        std::function<void(ZEDEEventProperties&)> change;
    } changes[] = {
        {"a new key", [](auto& p) { p.setDouble(0.5, "new"); }},
        {"a replaced key", [](auto& p) { p.setString("other", "s"); }},
        {"a removed key", [](auto& p) { p.removePropertyForKey("l"); }},
        {"a merge",
         [](auto& p) {
             ZEDEEventProperties other;
             // The merge both replaces l and adds m, which covers both paths inside a merge.
             other.setInt64(9, "l").setInt64(2, "m");
             p.mergeEventProperties(other);
         }},
    };
    // Each way two containers come to share entries: `pair` makes the second
    // from the first and answers which of them changes and which is watched.
    const struct {
        const char* what;
        std::function<std::pair<ZEDEEventProperties*, const ZEDEEventProperties*>(
            ZEDEEventProperties& first, std::shared_ptr<ZEDEEventProperties>& second)>
            pair;
    } ways[] = {
        {"the original after a copy",
         [](auto& first, auto& second) {
             second = first.copy();
             return std::pair{&first, second.get()};
         }},
        {"a copy",
         [](auto& first, auto& second) {
             second = first.copy();
             return std::pair{second.get(), &first};
         }},
        {"the original after a snapshot",
         [](auto& first, auto& second) {
             // The snapshot of the original is wrapped in a new container, and only the original
             // is changed in this row.
             second = std::make_shared<ZEDEEventProperties>(first.snapshot());
             return std::pair{&first, second.get()};
         }},
        {"a container that merged the original into nothing",
         [](auto& first, auto& second) {
             second = std::make_shared<ZEDEEventProperties>();
             // Merging into an empty container is another way to share entries, so one row changes
             // the receiver and the next row changes the source.
             second->mergeEventProperties(first);
             return std::pair{second.get(), &first};
         }},
        {"the original merged into an empty container",
         [](auto& first, auto& second) {
             second = std::make_shared<ZEDEEventProperties>();
             second->mergeEventProperties(first);
             return std::pair{&first, second.get()};
         }},
    };
    for (const auto& way : ways) {
        for (const auto& change : changes) {
            ZEDEEventProperties first;
            fill(first);
            const auto before = first.serializeToArray();
            std::shared_ptr<ZEDEEventProperties> second;
            // Every way is paired with every change, giving 5 × 4 = 20 cases.
            const auto [changed, watched] = way.pair(first, second);
            change.change(*changed);

            // The expected state is built on a container that never shared anything, so the
            // changed side must match it exactly.
            ZEDEEventProperties expected;
            fill(expected);
            change.change(expected);
            EXPECT_EQ(changed->serializeToArray(), expected.serializeToArray())
                << way.what << ", " << change.what;
            // The watched side must still serialize exactly as it did before the change.
            EXPECT_EQ(watched->serializeToArray(), before) << way.what << ", " << change.what;
        }
    }
}

TEST_F(ZEDEEventPropertiesTest, CopiesTakenWhileAnotherThreadEditsStayAsTheyWereTaken) {
    const auto edit = [](ZEDEEventProperties& properties) {
        // Each of the 3000 rounds sets k(i mod 30) and removes k((i+7) mod 30). For example, round
        // 0 sets k0 and removes k7.
        for (int i = 0; i < 3000; ++i) {
            properties.setInt64(i, "k" + std::to_string(i % 30));
            properties.removePropertyForKey("k" + std::to_string((i + 7) % 30));
        }
    };
    auto properties = std::make_shared<ZEDEEventProperties>();
    // Each of these 20 keys is set and removed again during the edit, so their starting values
    // leave no trace in the end state.
    for (int i = 0; i < 20; ++i) {
        properties->setInt64(i, "k" + std::to_string(i));
    }
    std::atomic<bool> done = false;
    std::thread writer([&] {
        edit(*properties);
        done = true;
    });
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&, t] {
            const auto reader = "reader" + std::to_string(t);
            // Each reader runs at least 50 rounds and keeps going until the writer is done, so its
            // reads overlap the whole edit.
            for (int round = 0; round < 50 || !done; ++round) {
                // The snapshot holds the state at one instant; building containers from it and
                // editing them must leave it unchanged.
                const auto snapshot = properties->snapshot();
                const auto copy = std::make_shared<ZEDEEventProperties>(snapshot);
                const auto taken = copy->serializeToArray();
                copy->setBool(true, reader).removePropertyForKey("k3");
                // A copy of the copy is changed as well, which adds one more level of sharing.
                copy->copy()->setString("v", "k4");
                EXPECT_TRUE(copy->properties().contains(reader));
                // A new container built from the same snapshot must still give what was taken
                // before the edits, so neither edit reached the snapshot.
                EXPECT_EQ(ZEDEEventProperties(snapshot).serializeToArray(), taken);
                // Reader keys added to copies must never appear in the shared container.
                EXPECT_FALSE(properties->properties().contains(reader));
            }
        });
    }
    writer.join();
    for (auto& reader : readers) {
        reader.join();
    }
    ZEDEEventProperties alone;
    edit(alone);
    // Once the readers are done, the container must equal the same edit run alone, so the reads
    // and copies changed nothing in it.
    EXPECT_EQ(properties->serializeToArray(), alone.serializeToArray());
}

}  // namespace
