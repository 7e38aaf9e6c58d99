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
//
// Without an app secret argument ("-" for none) the client starts nothing.
// Usage: zedezedid_crashes_child <mode> <secret>

#include <cstdio>
#include <memory>
#include <string>

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "ZedEzedid/Internals/Channel/ZEDEChannelGroupDefault.h"
#include "ZedEzedid/ZEDEZedEzedid.h"
#include "ZedEzedidCrashes/ZedEzedidCrashes/ZEDECrashes.h"

namespace {

using namespace zedezedid;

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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <mode> <secret>\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    const std::string secret = argv[2];
    platform::Dispatch::bindMainThread();
    // The first pass waits one second; the child moves its own clock instead.
    const auto clock = std::make_shared<platform::ManualClock>();
    platform::Dispatch::setClock(clock);

    ZEDEZedEzedid::start(secret == "-" ? std::nullopt : std::optional<std::string>(secret),
                         ZEDEServiceList{{ZEDECrashes::serviceClass()}});
    if (mode == "crash") {
        ZEDECrashes::generateTestCrash();
        return 3;
    }
    if (mode == "trap") {
        __builtin_trap();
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
    if (mode == "start") {
        std::printf("reporter=%d\n", ZEDECrashes::sharedInstance()->plCrashReporter() ? 1 : 0);
        return 0;
    }
    if (mode == "process" || mode == "enable-process") {
        waitForFirstPass(*clock);
        std::printf("crashed=%d report=%d\n", ZEDECrashes::hasCrashedInLastSession() ? 1 : 0,
                    ZEDECrashes::lastSessionCrashReport() ? 1 : 0);
        return 0;
    }
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
}
