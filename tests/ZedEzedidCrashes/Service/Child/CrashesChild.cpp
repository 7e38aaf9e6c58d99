// Starts the telemetry client with the Crashes service, as the application
// does at launch, and then does what its first argument says:
//
//   crash            generateTestCrash
//   trap             an illegal instruction of its own, whatever the service does
//   disable          switch the service off and exit 0
//   disable-crash    switch the service off, then generateTestCrash
//   start            print whether the crash reporter was built and exit 0
//   process          let the first processing pass run, wait until its logs
//                    are stored, print what the service saw and exit 0
//   enable-process   the same, switching the service on first
//   enable-client-process
//                    the same, switching the whole client on first
//   segv             start the Analytics service too, set a user id, print
//                    "session=<id>" and "fault=<address of the faulting
//                    function>", hold the log queue, track the events
//                    "first", "second" and "third" and write through a null
//                    pointer: the events are in the crash-time buffer only
//   segv-target      the same with one event "targeted", tracked through a
//                    transmission target
//   store            start the Analytics service too, wait until the logs
//                    the start enqueued are stored and exit 0
//   throw            throw std::runtime_error("x") that nothing catches
//   throw-int        throw the int 42 that nothing catches
//   rethrow          catch std::runtime_error("older"), throw and catch a
//                    later std::logic_error, then rethrow the older one
//                    uncaught
//                    (each prints "<site>-from=<return address>" for every
//                    throw site it passes: thrown, later, rethrown)
//   send             start the Analytics service too, let the first pass run
//                    and the units flush until the log store and the crashes
//                    folder are empty (exit 0, or 1 when that takes more than
//                    30 seconds), then print one line per log:
//                    "prepared <unit> <type> flags=<flags>" as it was
//                    enqueued, "sending <unit> <type>" as it went out
//
// Without an app secret argument ("-" for none) the client starts nothing.
// The optional third argument is the ingestion URL.
// Usage: zedezedid_crashes_child <mode> <secret> [ingestion-url]

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "ZedEzedid/Internals/Channel/ZEDEChannelGroupDefault.h"
#include "ZedEzedid/Internals/Channel/ZEDEChannelUnitProtocol.h"
#include "ZedEzedid/Internals/Context/Session/ZEDESessionContext.h"
#include "ZedEzedid/Internals/Model/ZEDEAbstractLog.h"
#include "ZedEzedid/Internals/Storage/ZEDEStorage.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"
#include "ZedEzedid/ZEDEZedEzedid.h"
#include "ZedEzedidAnalytics/ZEDEAnalytics.h"
#include "ZedEzedidCrashes/Internals/Util/ZEDECrashesUtil.h"
#include "ZedEzedidCrashes/ZEDECrashes.h"

namespace {

using namespace zedezedid;

constexpr char kUserId[] = "reader-of-crashes";
constexpr char kTargetToken[] = "crashtarget-token";

void drainLogQueue() {
    if (const auto group = ZEDEZedEzedid::sharedInstance()->channelGroup()) {
        group->logsDispatchQueue()->sync([] {});
    }
}

void waitForFirstPass(platform::ManualClock& clock) {
    // A disabled service runs no pass to wait for.
    if (!ZEDECrashes::isServiceEnabled()) {
        return;
    }
    clock.advance(1);
    ZEDECrashes::sharedInstance()->unprocessedCrashReports();
    drainLogQueue();
}

// Where writeThroughNull writes; volatile, so the compiler cannot see it is null.
int* volatile nowhere = nullptr;

// Ends the process by writing through a null pointer.
[[gnu::noinline]] void writeThroughNull() {
    *nowhere = 1;
}

[[noreturn]] void crashWithEventsInTheBufferOnly(const std::function<void()>& trackEvents) {
    if (!platform::MainLoop::runUntil(
            [] { return ZEDESessionContext::sharedInstance()->sessionId().has_value(); })) {
        std::fprintf(stderr, "no session\n");
        _exit(1);
    }
    ZEDEZedEzedid::setUserId(std::string(kUserId));
    std::printf("session=%s\nfault=%p\n", ZEDESessionContext::sharedInstance()->sessionId()->c_str(),
                reinterpret_cast<void*>(&writeThroughNull));
    std::fflush(stdout);
    // The store's queue never gets to the events.
    ZEDEZedEzedid::sharedInstance()->channelGroup()->logsDispatchQueue()->async([] {
        for (;;) {
            pause();
        }
    });
    trackEvents();
    writeThroughNull();
    _exit(3);
}

// Prints where the function that calls it was called from, under `site`.
[[gnu::always_inline]] inline void printCaller(const char* site, void* returnAddress) {
    std::printf("%s-from=%p\n", site, returnAddress);
    std::fflush(stdout);
}

[[gnu::noinline]] void throwRuntimeError() {
    printCaller("thrown", __builtin_return_address(0));
    throw std::runtime_error("x");
}

[[gnu::noinline]] void throwInt() {
    printCaller("thrown", __builtin_return_address(0));
    throw 42;
}

[[gnu::noinline]] void throwLater() {
    printCaller("later", __builtin_return_address(0));
    throw std::logic_error("later");
}

[[gnu::noinline]] void rethrowOlder(const std::exception_ptr& older) {
    printCaller("rethrown", __builtin_return_address(0));
    std::rethrow_exception(older);
}

// An exception captured before a later throw, rethrown once that was caught.
[[noreturn]] void rethrowAfterALaterThrow() {
    std::exception_ptr older;
    try {
        throw std::runtime_error("older");
    } catch (...) {
        older = std::current_exception();
    }
    try {
        throwLater();
    } catch (const std::exception&) {
    }
    rethrowOlder(older);
    std::abort();
}

// Every log the units enqueue and send, as lines to print.
class LogTrail : public ZEDEChannelDelegate {
public:
    void channelDidPrepareLog(ZEDEChannelProtocol& channel, const std::shared_ptr<ZEDEAbstractLog>& log,
                              const std::string&, std::uint64_t flags) override {
        add("prepared " + describe(channel, *log) + " flags=" + std::to_string(flags));
    }
    void channelWillSendLog(ZEDEChannelProtocol& channel,
                            const std::shared_ptr<ZEDEAbstractLog>& log) override {
        add("sending " + describe(channel, *log));
    }
    void print() const {
        std::lock_guard lock(mutex_);
        for (const std::string& line : lines_) {
            std::printf("%s\n", line.c_str());
        }
    }

private:
    static std::string describe(ZEDEChannelProtocol& channel, const ZEDEAbstractLog& log) {
        const auto* unit = dynamic_cast<ZEDEChannelUnitProtocol*>(&channel);
        return (unit ? unit->configuration().groupId : std::string("?")) + " " + log.type.value_or("?");
    }
    void add(std::string line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
    }

    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

bool everythingSent() {
    bool storeEmpty = false;
    const auto group = ZEDEZedEzedid::sharedInstance()->channelGroup();
    group->logsDispatchQueue()->sync([&] { storeEmpty = group->storage()->countLogs() == 0; });
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(
             ZEDEUtility::zedEzedidDirectoryURL() / ZEDECrashesUtil::crashesDir(), error)) {
        if (entry.is_regular_file()) {
            return false;
        }
    }
    return storeEmpty;
}

int sendEverything(platform::ManualClock& clock) {
    const auto trail = std::make_shared<LogTrail>();
    ZEDEZedEzedid::sharedInstance()->channelGroup()->addDelegate(trail);
    waitForFirstPass(clock);
    // Past every unit's flush interval; the answers come in real time.
    clock.advance(3);
    const bool sent = platform::MainLoop::runUntil(everythingSent, 30);
    trail->print();
    return sent ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <mode> <secret> [ingestion-url]\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    const std::string secret = argv[2];
    platform::Dispatch::bindMainThread();
    // The first pass waits one second; the child moves its own clock instead.
    const auto clock = std::make_shared<platform::ManualClock>();
    platform::Dispatch::setClock(clock);

    if (argc > 3) {
        ZEDEZedEzedid::setLogUrl(argv[3]);
    }
    ZEDEServiceList services{{ZEDECrashes::serviceClass()}};
    if (mode == "segv" || mode == "segv-target" || mode == "send" || mode == "store") {
        services->push_back(ZEDEAnalytics::serviceClass());
    }
    ZEDEZedEzedid::start(secret == "-" ? std::nullopt : std::optional<std::string>(secret), services);
    if (mode == "crash") {
        ZEDECrashes::generateTestCrash();
        return 3;
    }
    if (mode == "trap") {
        __builtin_trap();
    }
    if (mode == "segv") {
        crashWithEventsInTheBufferOnly([] {
            for (const char* name : {"first", "second", "third"}) {
                ZEDEAnalytics::trackEvent(name);
            }
        });
    }
    if (mode == "segv-target") {
        crashWithEventsInTheBufferOnly(
            [] { ZEDEAnalytics::transmissionTargetForToken(kTargetToken)->trackEvent("targeted"); });
    }
    if (mode == "throw") {
        throwRuntimeError();
    }
    if (mode == "throw-int") {
        throwInt();
    }
    if (mode == "rethrow") {
        rethrowAfterALaterThrow();
    }
    if (mode == "send") {
        return sendEverything(*clock);
    }
    if (mode == "store") {
        drainLogQueue();
        return 0;
    }
    if (mode == "disable") {
        ZEDECrashes::setServiceEnabled(false);
        drainLogQueue();
        return 0;
    }
    if (mode == "disable-crash") {
        ZEDECrashes::setServiceEnabled(false);
        ZEDECrashes::generateTestCrash();
        return 3;
    }
    if (mode == "enable-process") {
        ZEDECrashes::setServiceEnabled(true);
    }
    if (mode == "enable-client-process") {
        ZEDEZedEzedid::setEnabled(true);
    }
    if (mode == "start") {
        std::printf("reporter=%d\n", ZEDECrashes::sharedInstance()->plCrashReporter() ? 1 : 0);
        return 0;
    }
    if (mode == "process" || mode == "enable-process" || mode == "enable-client-process") {
        waitForFirstPass(*clock);
        std::printf("crashed=%d report=%d\n", ZEDECrashes::hasCrashedInLastSession() ? 1 : 0,
                    ZEDECrashes::lastSessionCrashReport() ? 1 : 0);
        return 0;
    }
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
}
