/*
 * Runs the channel group end to end, with real HTTP clients talking to a loopback server that has
 * one scripted endpoint for plain logs and one for Dev Ozederiro events. It checks when batches
 * leave, what each answer does to the stored rows and to the unit, retry and flush timing across
 * launches, how many batches may wait at once, event numbering per key, and pausing. Time moves
 * only through advance; results produced on the server's threads are awaited with waitFor or
 * checked to stay false with staysFalse. Each test starts with an empty store, and launch can be
 * repeated over the same file.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "ZedEzedid/Internals/Channel/ZEDEChannelGroupDefault.h"
#include "ZedEzedid/Internals/Channel/ZEDEChannelUnitDefault.h"
#include "ZedEzedid/Internals/Channel/ZEDEDevOzederiroChannelDelegate.h"
#include "ZedEzedid/Internals/HttpClient/ZEDEHttpClient.h"
#include "ZedEzedid/Internals/Ingestion/ZEDEZedEzedidIngestion.h"
#include "ZedEzedid/Internals/Model/Util/ZEDEZedEzedidUserDefaults.h"
#include "ZedEzedid/Internals/Model/ZEDEStartServiceLog.h"
#include "ZedEzedid/Internals/Storage/ZEDELogDBStorage.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"
#include "tests/ZedEzedid/FreshSettings.h"
#include "tests/ZedEzedid/Internals/Channel/NamedEventLog.h"
#include "tests/ZedEzedid/Internals/HttpClient/FakeReachability.h"
#include "tests/ZedEzedid/LoggerFixture.h"
#include "tests/ZedEzedid/ManualNow.h"
#include "tests/ZedEzedid/TempKeychain.h"
#include "tests/ZedEzedid/Waiting.h"
#include "tests/support/LocalHttpServer.h"

namespace {

using namespace zedezedid;
using support::LocalHttpServer;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;
using zedetest::staysFalse;
using zedetest::waitFor;

constexpr char kSecret[] = "01234567-89ab-cdef-0123-456789abcdef";
constexpr char kInstallId[] = "6F1C3A2E-52B7-4C2B-9D0E-0A1B2C3D4E5F";
constexpr char kLogsPath[] = "/logs";
constexpr char kEventsPath[] = "/DevOzederiro/1.0";

// Answers each request of one path with the next status of its script (200
// once the script is used up). While held, requests wait in the server until
// the test lets them go, as answers of a slow service do.
class ScriptedEndpoint {
public:
    // Runs on the server's thread for each request and blocks there while held, so the client gets
    // no answer until then.
    LocalHttpServer::Handler handler() {
        return [this](const LocalHttpServer::Request&) {
            std::unique_lock lock(mutex_);
            // Counted before waiting so the test can see how many requests are parked.
            ++waiting_;
            changed_.notify_all();
            // Passes when not held, or when a release is left to spend.
            changed_.wait(lock, [&] { return !held_ || releases_ > 0; });
            // A release is spent only while held; after releaseAll the counter is ignored.
            if (held_) {
                --releases_;
            }
            --waiting_;
            int status = 200;
            // An empty script answers 200, so an unscripted endpoint accepts everything.
            if (!statuses_.empty()) {
                status = statuses_.front();
                statuses_.pop_front();
            }
            return LocalHttpServer::Reply{status, {}, ""};
        };
    }
    void script(std::initializer_list<int> statuses) {
        std::lock_guard lock(mutex_);
        statuses_.assign(statuses);
    }
    void hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void releaseOne() {
        std::lock_guard lock(mutex_);
        ++releases_;
        changed_.notify_all();
    }
    // Lets every parked request and all later ones through; releases already counted are left as
    // they are.
    void releaseAll() {
        std::lock_guard lock(mutex_);
        held_ = false;
        changed_.notify_all();
    }
    std::size_t waiting() {
        std::lock_guard lock(mutex_);
        return waiting_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<int> statuses_;
    bool held_ = false;
    int releases_ = 0;
    std::size_t waiting_ = 0;
};

// The body of a request as sent before compression.
std::string plainBody(const LocalHttpServer::Request& request) {
    return request.decodedBody();
}

std::size_t logsIn(const LocalHttpServer::Request& request) {
    // Plain-log bodies are one JSON object whose "logs" array holds the batch.
    return nlohmann::json::parse(plainBody(request)).at("logs").size();
}

// Event bodies hold one JSON object per line, one line per log.
std::vector<nlohmann::json> linesIn(const LocalHttpServer::Request& request) {
    std::vector<nlohmann::json> lines;
    std::istringstream body(plainBody(request));
    for (std::string line; std::getline(body, line);) {
        lines.push_back(nlohmann::json::parse(line));
    }
    return lines;
}

// One launch of the pipeline as the application assembles it: the channel
// group over the log store in the test's data folder, sending through real
// HTTP clients to a loopback server (both endpoints), with the Dev Ozederiro
// delegate registered; time runs on the manual clock. A new launch keeps the
// store file and the settings.
class ZEDEChannelPipelineTest : public zedetest::LoggerFixture {
protected:
    ZEDEChannelPipelineTest() {
        ZEDELogger::setCurrentLogLevel(ZEDELogLevel::Warning);
        server.setHandler(kLogsPath, logs.handler());
        server.setHandler(kEventsPath, events.handler());
        ZEDEUtility::deleteItemForPathComponent(ZEDELogDBStorage::kFileName);
        launch();
    }
    // Both endpoints are released first so that no request stays parked on a server thread while
    // the group and the server go away.
    ~ZEDEChannelPipelineTest() override {
        logs.releaseAll();
        events.releaseAll();
        quit();
        ZEDEUtility::deleteItemForPathComponent(ZEDELogDBStorage::kFileName);
    }

    // Quitting first drops the previous group and delegate before new ones open the same store
    // file.
    void launch() {
        quit();
        // Both HTTP clients share one reachability over the fake monitor.
        const auto reachability = std::make_shared<ZEDE_Reachability>(monitor);
        const auto client = std::make_shared<ZEDEHttpClient>(std::nullopt, reachability);
        auto ingestion = std::make_shared<ZEDEZedEzedidIngestion>(client, server.url(""), kInstallId);
        // Sent as the App-Secret header, which one test checks on a log request.
        ingestion->setAppSecret(std::string(kSecret));
        group = ZEDEChannelGroupDefault::create(ingestion);
        devOzederiro = std::make_shared<ZEDEDevOzederiroChannelDelegate>(
            std::make_shared<ZEDEHttpClient>(std::nullopt, reachability), kInstallId, server.url(""));
        group->addDelegate(devOzederiro);
        // The monitor's first report.
        platform::Dispatch::drainMain();
    }
    void quit() {
        group.reset();
        devOzederiro.reset();
    }
    std::shared_ptr<ZEDEChannelUnitDefault> addUnit(const ZEDEChannelUnitConfiguration& configuration) {
        auto unit = std::dynamic_pointer_cast<ZEDEChannelUnitDefault>(
            group->addChannelUnitWithConfiguration(configuration));
        drain();
        return unit;
    }
    std::shared_ptr<ZEDEChannelUnitDefault> unitFor(const std::string& groupId) {
        return std::dynamic_pointer_cast<ZEDEChannelUnitDefault>(group->channelUnitForGroupId(groupId));
    }

    void drain() {
        group->logsDispatchQueue()->sync([] {});
    }
    // Each log names a different service, so no two logs in a batch are alike.
    void enqueue(ZEDEChannelUnitDefault& unit, int count) {
        for (int i = 0; i < count; ++i) {
            auto log = zedetest::stamped(std::make_shared<ZEDEStartServiceLog>());
            log->services = std::vector<std::string>{"Service" + std::to_string(i)};
            unit.enqueueItem(log, 1);
        }
        drain();
    }
    template <typename Read>
    auto onQueue(Read read) {
        return zedetest::readOnQueue(*group->logsDispatchQueue(), read);
    }
    std::uint64_t storedRows() {
        return onQueue([&] { return group->storage()->countLogs(); });
    }
    // Moves the manual clock, then waits for the log queue, so the work posted there by then has
    // run before the test looks.
    void advance(double seconds) {
        now.advance(seconds);
        drain();
    }

    std::vector<LocalHttpServer::Request> requestsTo(const std::string& path) const {
        std::vector<LocalHttpServer::Request> found;
        for (const auto& request : server.requests()) {
            if (request.path == path) {
                found.push_back(request);
            }
        }
        return found;
    }
    bool requestsReach(const std::string& path, std::size_t count) {
        return waitFor([&] { return requestsTo(path).size() >= count; });
    }
    bool rowsBecome(std::uint64_t rows) {
        return waitFor([&] { return storedRows() == rows; });
    }

    zedetest::ManualNow now;
    zedetest::FreshSettings settings;
    zedetest::TempKeychain keychain;
    std::shared_ptr<zedetest::FakeReachability> monitor = std::make_shared<zedetest::FakeReachability>();
    ScriptedEndpoint logs;
    ScriptedEndpoint events;
    LocalHttpServer server;
    std::shared_ptr<ZEDEChannelGroupDefault> group;
    std::shared_ptr<ZEDEDevOzederiroChannelDelegate> devOzederiro;
};

TEST_F(ZEDEChannelPipelineTest, AFullBatchGoesAtOnceAndAShortOneThreeSecondsAfterItsLastLog) {
    const auto unit = addUnit(ZEDEChannelUnitConfiguration("Analytics"));
    // 50 logs fill a batch, so it leaves without waiting on the clock.
    enqueue(*unit, 50);
    ASSERT_TRUE(requestsReach(kLogsPath, 1));
    EXPECT_EQ(logsIn(requestsTo(kLogsPath)[0]), 50u);
    EXPECT_TRUE(rowsBecome(0));

    // 48 logs, then 2 s, then 1 more make 49, short of a batch, so the send waits 3 s counted from
    // the last log: nothing by 2.9 s, and the batch at 3.0 s.
    enqueue(*unit, 48);
    advance(2);
    enqueue(*unit, 1);
    advance(2.9);
    EXPECT_TRUE(staysFalse([&] { return requestsTo(kLogsPath).size() > 1; }));
    advance(0.1);
    ASSERT_TRUE(requestsReach(kLogsPath, 2));
    EXPECT_EQ(logsIn(requestsTo(kLogsPath)[1]), 49u);
    EXPECT_EQ(requestsTo(kLogsPath)[1].header("App-Secret"), kSecret);
    EXPECT_TRUE(rowsBecome(0));
}

TEST_F(ZEDEChannelPipelineTest, TheAnswerDecidesWhatHappensToTheRows) {
    struct Case {
        std::initializer_list<int> statuses;
        std::uint64_t rowsKept;
        bool stopsTheUnit;
    };
    // 2xx answers delete the batch's rows, while 400 and 404 keep all 50 and turn the unit off.
    const Case cases[] = {
        {{200}, 0, false}, {{204}, 0, false}, {{202}, 0, false}, {{400}, 50, true}, {{404}, 50, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(*c.statuses.begin());
        // Each case starts from an empty store in a new launch; the server is not renewed, so the
        // requests of earlier cases are counted in before.
        quit();
        ZEDEUtility::deleteItemForPathComponent(ZEDELogDBStorage::kFileName);
        launch();
        // Cleared so the shutdown message is counted for this case alone.
        log.clear();
        const auto before = requestsTo(kLogsPath).size();
        logs.script(c.statuses);
        const auto unit = addUnit(ZEDEChannelUnitConfiguration("Analytics"));
        enqueue(*unit, 50);
        ASSERT_TRUE(requestsReach(kLogsPath, before + 1));
        // Waits until the answer has been handled, whatever it was.
        ASSERT_TRUE(waitFor([&] { return onQueue([&] { return unit->pendingBatchIds().empty(); }); }));

        EXPECT_EQ(storedRows(), c.rowsKept);
        EXPECT_EQ(onQueue([&] { return unit->isEnabled(); }), !c.stopsTheUnit);
        if (c.stopsTheUnit) {
            EXPECT_THAT(
                log.containing("Fatal error encountered; shutting down channel unit with group ID Analytics"),
                SizeIs(1));
            // A stopped unit still stores: after 60 more logs and a minute, the rows grow from 50
            // to 110 and no request follows.
            enqueue(*unit, 60);
            advance(60);
            EXPECT_EQ(storedRows(), c.rowsKept + 60) << "new logs are still kept for the next launch";
            EXPECT_TRUE(staysFalse([&] { return requestsTo(kLogsPath).size() > before + 1; }));
        }
    }
}

TEST_F(ZEDEChannelPipelineTest, AnUnavailableServiceIsAskedAgainOnTheRetrySchedule) {
    logs.script({503});
    const auto unit = addUnit(ZEDEChannelUnitConfiguration("Analytics"));
    enqueue(*unit, 50);
    ASSERT_TRUE(requestsReach(kLogsPath, 1));
    // The 503 keeps all 50 rows for the retry.
    EXPECT_TRUE(staysFalse([&] { return storedRows() != 50; }));

    // The first retry waits half its 10 s interval plus up to as much again.
    advance(4.9);
    EXPECT_TRUE(staysFalse([&] { return requestsTo(kLogsPath).size() > 1; }));
    // At 10 s in all, the longest possible wait has passed, so the retry must have gone out, with
    // the same body as the first request.
    advance(5.1);
    ASSERT_TRUE(requestsReach(kLogsPath, 2));
    EXPECT_EQ(plainBody(requestsTo(kLogsPath)[1]), plainBody(requestsTo(kLogsPath)[0]));
    EXPECT_TRUE(rowsBecome(0));
}

TEST_F(ZEDEChannelPipelineTest, ALongIntervalCountsAcrossLaunches) {
    // 60 s interval; the start of the oldest pending log is kept in settings, so it survives a
    // quit.
    const ZEDEChannelUnitConfiguration config("Crashes", 60);
    const auto storedStart = [&](const ZEDEChannelUnitDefault& unit) {
        const auto value =
            ZEDEZedEzedidUserDefaults::shared().objectForKey(unit.oldestPendingLogTimestampKey());
        // Anything but a date under the key counts as none.
        return value && value->get<Date>() ? std::optional<Date>(*value->get<Date>()) : std::nullopt;
    };
    auto unit = addUnit(config);
    enqueue(*unit, 1);
    // The first log sets the start to the moment it was enqueued.
    EXPECT_EQ(storedStart(*unit), now.now());

    // Quit, and start again 70 s later: overdue, so the first log sends both.
    unit.reset();
    quit();
    now.advance(70);
    launch();
    unit = addUnit(config);
    enqueue(*unit, 1);
    ASSERT_TRUE(requestsReach(kLogsPath, 1));
    EXPECT_EQ(logsIn(requestsTo(kLogsPath)[0]), 2u);
    // Sending the overdue logs clears the stored start.
    EXPECT_EQ(storedStart(*unit), std::nullopt);
    EXPECT_TRUE(rowsBecome(0));

    // Quit 20 s after the next log: the next launch waits the remaining 40 s.
    enqueue(*unit, 1);
    unit.reset();
    quit();
    now.advance(20);
    launch();
    unit = addUnit(config);
    enqueue(*unit, 1);
    // The start was set 20 s before the quit, so 40 s remain: nothing by 39.9 s, and both logs at
    // 40 s.
    advance(39.9);
    EXPECT_TRUE(staysFalse([&] { return requestsTo(kLogsPath).size() > 1; }));
    advance(0.1);
    ASSERT_TRUE(requestsReach(kLogsPath, 2));
    EXPECT_EQ(logsIn(requestsTo(kLogsPath)[1]), 2u);

    // A start in the future (the clock was set back) is replaced with now.
    ZEDEZedEzedidUserDefaults::shared().setObject(platform::PlistValue(now.now() + std::chrono::hours(1)),
                                                  unit->oldestPendingLogTimestampKey());
    enqueue(*unit, 1);
    EXPECT_EQ(storedStart(*unit), now.now());
}

TEST_F(ZEDEChannelPipelineTest, AtMostThreeBatchesWaitForAnAnswer) {
    logs.hold();
    const auto unit = addUnit(ZEDEChannelUnitConfiguration("Analytics"));
    // 200 logs make four full batches, but with every answer held only three are sent.
    enqueue(*unit, 200);
    ASSERT_TRUE(requestsReach(kLogsPath, 3));
    ASSERT_TRUE(waitFor([&] { return logs.waiting() == 3; }));
    EXPECT_TRUE(staysFalse([&] { return requestsTo(kLogsPath).size() > 3; }));

    // One answer frees a place, and the fourth batch goes.
    logs.releaseOne();
    ASSERT_TRUE(requestsReach(kLogsPath, 4));
    std::vector<std::size_t> sizes;
    for (const auto& request : requestsTo(kLogsPath)) {
        sizes.push_back(logsIn(request));
    }
    EXPECT_THAT(sizes, ElementsAre(50u, 50u, 50u, 50u));
    logs.releaseAll();
    EXPECT_TRUE(rowsBecome(0));
}

TEST_F(ZEDEChannelPipelineTest, TargetedLogsGoToTheEventEndpointNumberedPerKey) {
    const auto analytics = addUnit(ZEDEChannelUnitConfiguration("Analytics"));
    // Each advance of 3 s lets the short batch in the twin "Analytics/one" go out. Both tokens are
    // expected under the iKey "o:keyone", with sequence numbers 1 and 2 here and 3 in the next
    // request, all in one epoch.
    analytics->enqueueItem(zedetest::namedEvent("app.open", {"keyone-a", "keyone-b"}), 1);
    drain();
    advance(3);
    ASSERT_TRUE(requestsReach(kEventsPath, 1));
    analytics->enqueueItem(zedetest::namedEvent("app.close", {"keyone-c"}), 1);
    drain();
    advance(3);
    ASSERT_TRUE(requestsReach(kEventsPath, 2));

    const auto first = linesIn(requestsTo(kEventsPath)[0]);
    const auto second = linesIn(requestsTo(kEventsPath)[1]);
    ASSERT_THAT(first, SizeIs(2));
    ASSERT_THAT(second, SizeIs(1));
    EXPECT_EQ(first[0]["name"], "app.open");
    EXPECT_EQ(first[0]["iKey"], "o:keyone");
    EXPECT_EQ(first[0]["ext"]["sdk"]["seq"], 1);
    EXPECT_EQ(first[1]["ext"]["sdk"]["seq"], 2);
    EXPECT_EQ(second[0]["ext"]["sdk"]["seq"], 3);
    const auto epoch = first[0]["ext"]["sdk"]["epoch"];
    EXPECT_EQ(first[1]["ext"]["sdk"]["epoch"], epoch);
    EXPECT_EQ(second[0]["ext"]["sdk"]["epoch"], epoch);
    EXPECT_EQ(first[0]["ext"]["sdk"]["installId"], kInstallId);
    const auto apikey = requestsTo(kEventsPath)[0].header("apikey");
    // The tokens of one request are joined in no fixed order.
    EXPECT_TRUE(apikey == "keyone-a,keyone-b" || apikey == "keyone-b,keyone-a") << apikey;

    // Disabling with deletion reaches the twin and starts a new epoch.
    group->setEnabled(false, true);
    drain();
    EXPECT_FALSE(onQueue([&] { return unitFor("Analytics/one")->isEnabled(); }));
    group->setEnabled(true, false);
    drain();
    analytics->enqueueItem(zedetest::namedEvent("app.open", {"keyone-a"}), 1);
    drain();
    advance(3);
    ASSERT_TRUE(requestsReach(kEventsPath, 3));
    const auto third = linesIn(requestsTo(kEventsPath)[2]);
    ASSERT_THAT(third, SizeIs(1));
    EXPECT_EQ(third[0]["ext"]["sdk"]["seq"], 1);
    EXPECT_NE(third[0]["ext"]["sdk"]["epoch"], epoch);

    // Targeted logs reached only the event endpoint, and none went to the plain-log path.
    EXPECT_THAT(requestsTo(kLogsPath), IsEmpty());
    EXPECT_TRUE(rowsBecome(0));
}

TEST_F(ZEDEChannelPipelineTest, PausedObjectsAndTargetsHoldTheirLogsBack) {
    const auto analytics = addUnit(ZEDEChannelUnitConfiguration("Analytics"));
    const auto first = std::make_shared<int>(1);
    const auto second = std::make_shared<int>(2);
    group->pauseWithIdentifyingObject(first);
    group->pauseWithIdentifyingObject(second);
    enqueue(*analytics, 50);
    // Only one of the two pausing objects has resumed, so the unit keeps its 50 rows, even 10 s
    // later, until the second one resumes.
    group->resumeWithIdentifyingObject(first);
    drain();
    advance(10);
    EXPECT_TRUE(staysFalse([&] { return !server.requests().empty(); }));
    EXPECT_EQ(storedRows(), 50u);
    group->resumeWithIdentifyingObject(second);
    ASSERT_TRUE(requestsReach(kLogsPath, 1));
    EXPECT_TRUE(rowsBecome(0));

    const auto twin = unitFor("Analytics/one");
    // Pausing a token holds back only that token's logs in the twin: of 6 events, the 3 for the
    // free token are sent and 3 rows stay.
    twin->pauseSendingLogsWithToken("held-s1");
    for (int i = 0; i < 3; ++i) {
        analytics->enqueueItem(zedetest::namedEvent("app.open", {"held-s1"}), 1);
        analytics->enqueueItem(zedetest::namedEvent("app.open", {"free-s2"}), 1);
    }
    drain();
    advance(3);
    ASSERT_TRUE(requestsReach(kEventsPath, 1));
    EXPECT_THAT(linesIn(requestsTo(kEventsPath)[0]), SizeIs(3));
    EXPECT_TRUE(rowsBecome(3));
    EXPECT_TRUE(staysFalse([&] { return storedRows() != 3; })) << "the held target's rows stay";

    twin->resumeSendingLogsWithToken("held-s1");
    drain();
    advance(3);
    ASSERT_TRUE(requestsReach(kEventsPath, 2));
    // The held rows go alone, with only their own token in the apikey header.
    EXPECT_EQ(requestsTo(kEventsPath)[1].header("apikey"), "held-s1");
    EXPECT_TRUE(rowsBecome(0));
}

}  // namespace
