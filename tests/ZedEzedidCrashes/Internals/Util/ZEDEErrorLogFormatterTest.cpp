/*
 * Tests how ZEDEErrorLogFormatter turns a RUDERizor crash report into an error log: identity and
 * process fields, the crashed thread and its registers, crash and launch times, address widths,
 * which binary images are kept, how image paths are classified and anonymised, how stack frames
 * are written, and how a saved wrapper exception and the summary error report are attached. Most
 * tests start from installedCrash and change one field, so each expectation can be traced back to
 * the numbers there. The fixture pins the device source, points HOME at a fixed path for the
 * anonymiser, restores both afterwards, and warnings() filters the captured log.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RUDERizorReporter/RUDERizorReport.h"
#include "ZedEzedid/Internals/Context/Device/ZEDEDeviceTracker.h"
#include "ZedEzedid/Internals/Util/ZEDEInstallId.h"
#include "ZedEzedidCrashes/Internals/Util/ZEDEErrorLogFormatter.h"
#include "ZedEzedidCrashes/Internals/ZEDEWrapperExceptionManager.h"
#include "tests/RUDERizorReporter/Support/ReportFixture.h"
#include "tests/ZedEzedid/FreshSettings.h"
#include "tests/ZedEzedid/Internals/Context/Device/FakeDeviceInfo.h"
#include "tests/ZedEzedid/LoggerFixture.h"

namespace {

using namespace zedezedid;
using namespace ruderizor;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Formatter = ZEDEErrorLogFormatter;

// Builds a report date a whole number of seconds after the epoch, which matters to the crash-time
// rule tested below.
ReportDate at(int64_t seconds) {
    return ReportDate(std::chrono::seconds(seconds));
}

// Processor info in Mach encoding, the form from which the formatter takes CPU type and subtype
// for the log and its binaries.
RUDERizorReportProcessorInfo mach(uint64_t type, uint64_t subtype) {
    return {kProcessorTypeEncodingMach, type, subtype};
}

// Frames are created without symbols; a test that needs one sets it on the frame afterwards, as
// installedCrash does for the libc frame.
RUDERizorReportThreadInfo thread(int64_t number, bool crashed, std::vector<uint64_t> pcs,
                                 std::vector<RUDERizorReportRegisterInfo> registers = {}) {
    RUDERizorReportThreadInfo info;
    info.threadNumber = number;
    info.crashed = crashed;
    for (uint64_t pc : pcs) {
        info.stackFrames.push_back({pc, std::nullopt});
    }
    info.registers = std::move(registers);
    return info;
}

// Installed under /opt/scrivloom: the executable, one library of its own,
// libc, and a system library nothing points into.
RUDERizorReportContents installedCrash() {
    // Numbers used below: the crashed thread's first frame 0x401234 lies in the executable at
    // 0x400000, offset 0x1234 = 4660; the libc frame 0x7f0000000100 is 0x10 = 16 past its symbol
    // at 0x7f00000000f0; thread 1's frame 0x7f0000000200 is 0x200 = 512 into libc.
    RUDERizorReportContents c;
    c.uuid = ReportUUID{0xE6, 0x21, 0xE1, 0xF8, 0xC3, 0x6C, 0x49, 0x5A,
                        0x93, 0xFC, 0x0C, 0x24, 0x7A, 0x3E, 0x6E, 0x5F};
    c.machineInfo = RUDERizorReportMachineInfo{"Standard PC", mach(kCPUTypeX86_64, 3), 4, 8};
    c.processInfo = RUDERizorReportProcessInfo{
        "scrivloom", 4242, "/opt/scrivloom/bin/scrivloom", at(1699999000), "bash", 1, true};
    c.applicationInfo = {"org.scrivloom.Scrivloom", "42", "1.2"};
    c.systemInfo = {kOperatingSystemLinux, "12",           "Debian GNU/Linux 12 (bookworm)",
                    kArchitectureX86_64,   at(1700000000), mach(kCPUTypeX86_64, 3)};
    c.signalInfo = {"SIGSEGV", "SEGV_MAPERR", 0x10};
    c.threads = {thread(0, true, {0x401234, 0x7f0000000100}, {{"rip", 0x401234}, {"rsi", 0x20}}),
                 thread(1, false, {0x7f0000000200})};
    c.threads[0].stackFrames[1].symbolInfo = RUDERizorReportSymbolInfo{"_IO_puts", 0x7f00000000f0, 0};
    c.images = {
        {mach(kCPUTypeX86_64, 3), 0x7f0000000000, 0x1000, "/usr/lib/x86_64-linux-gnu/libc.so.6", "c0c1"},
        {mach(kCPUTypeX86_64, 3), 0x400000, 0x2000, "/opt/scrivloom/bin/scrivloom", "a0a1"},
        {std::nullopt, 0x500000, 0x1000, "/opt/scrivloom/lib/scrivloom/libplugins.so", std::nullopt},
        {std::nullopt, 0x600000, 0x1000, "/usr/lib/x86_64-linux-gnu/libm.so.6", std::nullopt},
    };
    return c;
}

// Login name of the effective user, or empty when the password database has no entry; the
// anonymiser test builds a path containing it.
std::string loginName() {
    passwd* entry = getpwuid(geteuid());
    return entry != nullptr ? entry->pw_name : "";
}

// Settings in a fresh file, a fixed device, HOME set per test, and the
// logger's lines captured.
class ZEDEErrorLogFormatterTest : public zedetest::LoggerFixture {
protected:
    ZEDEErrorLogFormatterTest() {
        logEverything();
        ZEDEDeviceTracker::setDeviceInfo(std::make_shared<zedetest::FakeDeviceInfo>());
        ZEDEDeviceTracker::resetSharedInstance();
        // HOME is saved, including whether it was unset, so the destructor can put back exactly
        // what was there while the test runs with a known home prefix.
        const char* home = std::getenv("HOME");
        savedHome_ = home != nullptr ? std::optional<std::string>(home) : std::nullopt;
        setenv("HOME", "/var/lib/tester", 1);
    }
    ~ZEDEErrorLogFormatterTest() override {
        if (savedHome_) {
            setenv("HOME", savedHome_->c_str(), 1);
        } else {
            unsetenv("HOME");
        }
        // Clears the fake device source and resets the shared tracker so later tests do not keep
        // the fake device.
        ZEDEDeviceTracker::setDeviceInfo(nullptr);
        ZEDEDeviceTracker::resetSharedInstance();
    }

    // Only lines that mention the crashes module count, so logging from other modules does not
    // disturb the warning counts.
    std::vector<std::string> warnings() const { return log.containing("ZedEzedidCrashes"); }

    zedetest::FreshSettings settings_;
    std::optional<std::string> savedHome_;
};

// The complete case: every image has a path, the process info is full and thread 0 is flagged as
// crashed.
TEST_F(ZEDEErrorLogFormatterTest, CrashLogOfAnInstalledApplication) {
    RUDERizorReport report(installedCrash());
    std::shared_ptr<ZEDEAppleErrorLog> log = Formatter::errorLogFromCrashReport(report);
    EXPECT_EQ(log->type, "appleError");
    EXPECT_EQ(log->errorId, "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(log->processId, 4242);
    EXPECT_EQ(log->processName, "scrivloom");
    EXPECT_EQ(log->parentProcessName, "bash");
    EXPECT_EQ(log->parentProcessId, 1);
    EXPECT_EQ(log->applicationPath, "/opt/scrivloom/bin/scrivloom");
    EXPECT_EQ(log->errorThreadId, 0);
    EXPECT_TRUE(log->fatal);
    EXPECT_EQ(log->appLaunchTimestamp, at(1699999000));
    // The system timestamp is a whole second, so the crash time gets 999 ms added, as the
    // crash-time test below shows in detail.
    EXPECT_EQ(log->timestamp, at(1700000000) + std::chrono::milliseconds(999));
    EXPECT_EQ(log->primaryArchitectureId, 0x01000007);
    EXPECT_EQ(log->architectureVariantId, 3);
    EXPECT_EQ(log->osExceptionType, "SIGSEGV");
    EXPECT_EQ(log->osExceptionCode, "SEGV_MAPERR");
    EXPECT_EQ(log->osExceptionAddress, "0x10");
    // The report has no exception info, so exception type, reason and selector stay empty.
    EXPECT_FALSE(log->exceptionType.has_value());
    EXPECT_FALSE(log->exceptionReason.has_value());
    EXPECT_FALSE(log->selectorRegisterValue.has_value());
    EXPECT_FALSE(log->errorThreadName.has_value());
    EXPECT_FALSE(log->architecture.has_value());
    // Registers come from the crashed thread and are padded to 16 hex digits because the CPU is
    // 64-bit: 0x20 becomes 0x0000000000000020.
    EXPECT_EQ(log->registers,
              (ZEDEStringDictionary{{"rip", "0x0000000000401234"}, {"rsi", "0x0000000000000020"}}));
    ASSERT_NE(log->device, nullptr);
    EXPECT_EQ(log->device->model, "ThinkPad X1");

    ASSERT_TRUE(log->threads.has_value());
    ASSERT_EQ(log->threads->size(), 2u);
    const ZEDEThread& crashed = *(*log->threads)[0];
    EXPECT_EQ(crashed.threadId, 0);
    ASSERT_EQ(crashed.frames->size(), 2u);
    EXPECT_EQ((*crashed.frames)[0]->address, "0x0000000000401234");
    // An unsymbolised frame is written as its image's base plus the decimal offset: 0x401234 −
    // 0x400000 = 0x1234 = 4660.
    EXPECT_EQ((*crashed.frames)[0]->code, "0x400000 + 4660");
    // A symbolised frame uses the symbol instead: 0x7f0000000100 − 0x7f00000000f0 = 16.
    EXPECT_EQ((*crashed.frames)[1]->code, "_IO_puts + 16");
    EXPECT_EQ((*(*log->threads)[1]->frames)[0]->code, "0x7f0000000000 + 512");
    EXPECT_EQ(crashed.exception, nullptr);

    // By base address; libm is left out (nothing points into it), the
    // application's own library stays although nothing does.
    ASSERT_TRUE(log->binaries.has_value());
    std::vector<std::string> names;
    for (const auto& binary : *log->binaries) {
        names.push_back(*binary->name);
    }
    // Order follows base address: 0x400000, 0x500000, then 0x7f0000000000; libm at 0x600000 is
    // skipped because no frame or register falls in 0x600000 to 0x600fff.
    EXPECT_THAT(names, ElementsAre("scrivloom", "libplugins.so", "libc.so.6"));
    const ZEDEBinary& executable = *(*log->binaries)[0];
    EXPECT_EQ(executable.binaryId, "a0a1");
    EXPECT_EQ(executable.startAddress, "0x0000000000400000");
    // The end address is inclusive: 0x400000 + 0x2000 − 1 = 0x401fff.
    EXPECT_EQ(executable.endAddress, "0x0000000000401fff");
    EXPECT_EQ(executable.path, "/opt/scrivloom/bin/scrivloom");
    EXPECT_EQ(executable.primaryArchitectureId, 0x01000007);
    EXPECT_EQ(executable.architectureVariantId, 3);
    const ZEDEBinary& plugins = *(*log->binaries)[1];
    EXPECT_EQ(plugins.binaryId, "???");
    EXPECT_EQ(plugins.primaryArchitectureId, 0);
    EXPECT_TRUE(warnings().empty());
}

TEST_F(ZEDEErrorLogFormatterTest, CrashedThreadIsTheFirstFlaggedOne) {
    RUDERizorReportContents none = installedCrash();
    // With no thread flagged, thread 0 is still named the error thread, but the log gets no
    // registers and no thread carries the exception.
    none.threads[0].crashed = false;
    none.exceptionInfo = RUDERizorReportExceptionInfo{
        "std::runtime_error", "disk full", std::vector<RUDERizorReportStackFrameInfo>{{0x401000, {}}}};
    std::shared_ptr<ZEDEAppleErrorLog> log = Formatter::errorLogFromCrashReport(RUDERizorReport(none));
    EXPECT_EQ(log->errorThreadId, 0);
    EXPECT_TRUE(log->registers->empty());
    for (const auto& t : *log->threads) {
        EXPECT_EQ(t->exception, nullptr);
    }

    RUDERizorReportContents two = installedCrash();
    two.threads[0].crashed = false;
    // Two flagged threads: findCrashedThreadInReport takes the first in order, number 5, and only
    // it gets the registers and the exception with its frames.
    two.threads.push_back(thread(5, true, {0x401000}, {{"rax", 5}}));
    two.threads.push_back(thread(6, true, {0x401000}, {{"rax", 6}}));
    two.exceptionInfo = none.exceptionInfo;
    RUDERizorReport report(two);
    EXPECT_EQ(Formatter::findCrashedThreadInReport(report)->threadNumber, 5);
    log = Formatter::errorLogFromCrashReport(report);
    EXPECT_EQ(log->errorThreadId, 5);
    EXPECT_EQ(log->registers, (ZEDEStringDictionary{{"rax", "0x0000000000000005"}}));
    EXPECT_EQ(log->exceptionType, "std::runtime_error");
    EXPECT_EQ(log->exceptionReason, "disk full");
    const ZEDEThread& five = *(*log->threads)[2];
    ASSERT_NE(five.exception, nullptr);
    EXPECT_EQ(five.exception->type, "std::runtime_error");
    EXPECT_EQ(five.exception->message, "disk full");
    ASSERT_EQ(five.exception->frames->size(), 1u);
    EXPECT_EQ((*five.exception->frames)[0]->address, "0x0000000000401000");
    // Exception frames carry only their address; no code text is made for them.
    EXPECT_FALSE((*five.exception->frames)[0]->code.has_value());
    EXPECT_EQ((*log->threads)[3]->exception, nullptr);
}

// A whole-second timestamp gets 999 ms added, one with a fractional part is kept as is, and a
// missing one counts as the epoch and still gets the 999 ms.
TEST_F(ZEDEErrorLogFormatterTest, CrashTimeGetsTheLastMillisecondOfAWholeSecond) {
    RUDERizorReportContents c = installedCrash();
    EXPECT_EQ(Formatter::getCrashTimeFromReport(RUDERizorReport(c)),
              at(1700000000) + std::chrono::milliseconds(999));
    c.systemInfo.timestamp = at(1700000000) + std::chrono::milliseconds(250);
    EXPECT_EQ(Formatter::getCrashTimeFromReport(RUDERizorReport(c)),
              at(1700000000) + std::chrono::milliseconds(250));
    c.systemInfo.timestamp.reset();
    EXPECT_EQ(Formatter::getCrashTimeFromReport(RUDERizorReport(c)), at(0) + std::chrono::milliseconds(999));
    // Launch time: the process's start, absent when it lacks one, else the crash time.
    EXPECT_EQ(Formatter::getAppLaunchTimeFromReport(RUDERizorReport(c)), at(1699999000));
    c.processInfo->processStartTime.reset();
    EXPECT_FALSE(Formatter::getAppLaunchTimeFromReport(RUDERizorReport(c)).has_value());
    c.processInfo.reset();
    c.systemInfo.timestamp = at(1700000000);
    EXPECT_EQ(Formatter::getAppLaunchTimeFromReport(RUDERizorReport(c)), at(1700000000));
}

// Addresses are padded to 8 hex digits for 32-bit and 16 for 64-bit, but a wider value is written
// in full, as 0x123456789 shows.
TEST_F(ZEDEErrorLogFormatterTest, AddressesArePaddedByWordSize) {
    struct Row {
        uint64_t address;
        bool is64bit;
        const char* text;
    };
    const Row rows[] = {
        {0x10, false, "0x00000010"},
        {0x10, true, "0x0000000000000010"},
        {0x123456789, false, "0x123456789"},
        {UINT64_MAX, true, "0xffffffffffffffff"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Formatter::formatAddress(row.address, row.is64bit), row.text);
    }
    EXPECT_TRUE(Formatter::isCodeType64bit(kCPUTypeX86_64));
    EXPECT_TRUE(Formatter::isCodeType64bit(kCPUTypeARM64));
    EXPECT_FALSE(Formatter::isCodeType64bit(kCPUTypeX86));
    // A CPU type of 0 counts as 32-bit.
    EXPECT_FALSE(Formatter::isCodeType64bit(0));

    // A 32-bit CPU from the first Mach-encoded image pads the whole log to 8 digits.
    RUDERizorReportContents c = installedCrash();
    // The first image's code type wins over the machine section, which still says x86_64, for both
    // the architecture id and the address widths.
    c.images[0].codeType = mach(kCPUTypeX86, 3);
    std::shared_ptr<ZEDEAppleErrorLog> log = Formatter::errorLogFromCrashReport(RUDERizorReport(c));
    EXPECT_EQ(log->primaryArchitectureId, 7);
    EXPECT_EQ((*(*log->threads)[0]->frames)[0]->address, "0x00401234");
    EXPECT_EQ(log->registers->at("rip"), "0x00401234");
    // No machine section and no Mach-encoded image: type 0, 32-bit widths.
    c.machineInfo.reset();
    for (auto& image : c.images) {
        image.codeType.reset();
    }
    log = Formatter::errorLogFromCrashReport(RUDERizorReport(c));
    EXPECT_EQ(log->primaryArchitectureId, 0);
    EXPECT_EQ(log->architectureVariantId, 0);
    EXPECT_EQ(log->registers->at("rsi"), "0x00000020");
}

TEST_F(ZEDEErrorLogFormatterTest, ImagesAreKeptWhenReferencedOrTheApplicationsOwn) {
    RUDERizorReportContents c = installedCrash();
    // A zero-size image covers only its start, so its end equals its start and a value of exactly
    // 0x700000 keeps it.
    c.images.push_back({std::nullopt, 0x700000, 0, "/usr/lib/empty.so", std::nullopt});
    // Register values count as references too: rbx points at the new image's start and rcx at
    // libm's last byte, 0x600000 + 0x1000 − 1, so both images are now kept.
    c.threads[1].registers = {{"rbx", 0x700000}, {"rcx", 0x600fff}};
    RUDERizorReport report(c);
    std::vector<std::shared_ptr<ZEDEBinary>> binaries =
        Formatter::extractBinaryImagesFromReport(report, true);
    ASSERT_EQ(binaries.size(), 5u);
    EXPECT_EQ(binaries[2]->name, "libm.so.6");
    EXPECT_EQ(binaries[2]->endAddress, "0x0000000000600fff");
    EXPECT_EQ(binaries[3]->name, "empty.so");
    EXPECT_EQ(binaries[3]->startAddress, "0x0000000000700000");
    EXPECT_EQ(binaries[3]->endAddress, "0x0000000000700000");

    // The range check is inclusive at both ends: 20 matches [10, 20], 9 and 21 do not, and an
    // empty address list matches nothing.
    EXPECT_TRUE(Formatter::isBinaryWithStart(10, 20, {5, 20}));
    EXPECT_TRUE(Formatter::isBinaryWithStart(10, 20, {10}));
    EXPECT_FALSE(Formatter::isBinaryWithStart(10, 20, {9, 21}));
    EXPECT_FALSE(Formatter::isBinaryWithStart(10, 20, {}));
    // Addresses are gathered thread by thread, frames before registers in their stored order, and
    // duplicates such as 0x401234 are kept.
    EXPECT_THAT(Formatter::addressesFromReport(report),
                ElementsAre(0x401234, 0x7f0000000100, 0x401234, 0x20, 0x7f0000000200, 0x700000, 0x600fff));
}

// An image is the application when its path equals the process path, and an application library
// when it lies anywhere under lib/<process name>/ beside the executable's bin folder; the match is
// case-sensitive, and a missing path on either side gives Other.
TEST_F(ZEDEErrorLogFormatterTest, ImageKindsByPath) {
    struct Row {
        std::optional<std::string> image;
        std::optional<std::string> process;
        Formatter::ImageType kind;
    };
    const Row rows[] = {
        {"/opt/scrivloom/bin/scrivloom", "/opt/scrivloom/bin/scrivloom", Formatter::kImageTypeApplication},
        {"/opt/scrivloom/lib/scrivloom/libx.so", "/opt/scrivloom/bin/scrivloom",
         Formatter::kImageTypeApplicationLibrary},
        {"/opt/scrivloom/lib/scrivloom/sub/liby.so", "/opt/scrivloom/bin/scrivloom",
         Formatter::kImageTypeApplicationLibrary},
        {"/opt/scrivloom/lib/other/libx.so", "/opt/scrivloom/bin/scrivloom", Formatter::kImageTypeOther},
        {"/OPT/scrivloom/lib/scrivloom/libx.so", "/opt/scrivloom/bin/scrivloom", Formatter::kImageTypeOther},
        {"/usr/lib/libc.so.6", "/usr/bin/scrivloom", Formatter::kImageTypeOther},
        {"/usr/lib/scrivloom/libx.so", "/usr/bin/scrivloom", Formatter::kImageTypeApplicationLibrary},
        {"/usr/bin/scrivloom", std::nullopt, Formatter::kImageTypeOther},
        {std::nullopt, "/usr/bin/scrivloom", Formatter::kImageTypeOther},
        {"/lib/scrivloom/x.so", "/scrivloom", Formatter::kImageTypeOther},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Formatter::imageTypeForImagePath(row.image, row.process), row.kind)
            << row.image.value_or("(none)") << " / " << row.process.value_or("(none)");
    }
}

// Leading home folders and the HOME prefix become /home/USER, HOME matching only a whole component
// (testerX stays); paths that would still show a user name, such as the login under /opt or a home
// folder below /mnt, become empty.
TEST_F(ZEDEErrorLogFormatterTest, PathsLoseTheUsersName) {
    std::string login = loginName();
    // Without a known login the /opt row would contain no name to hide.
    ASSERT_FALSE(login.empty());
    struct Row {
        std::string path;
        std::string anonymous;
    };
    const std::vector<Row> rows = {
        {"", ""},
        {"/home/alice/bin/scrivloom", "/home/USER/bin/scrivloom"},
        {"/home/alice", "/home/USER"},
        {"/home/alice/mnt/home/bob/x", "/home/USER/mnt/home/USER/x"},
        {"/var/lib/tester/.local/bin/scrivloom", "/home/USER/.local/bin/scrivloom"},
        {"/var/lib/tester", "/home/USER"},
        {"/var/lib/testerX/bin", "/var/lib/testerX/bin"},
        {"/mnt/home/alice/lib.so", ""},
        {"/opt/" + login + "/lib.so", ""},
        {"/usr/lib/x86_64-linux-gnu/libc.so.6", "/usr/lib/x86_64-linux-gnu/libc.so.6"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Formatter::anonymizedPathFromPath(row.path), row.anonymous) << row.path;
    }
}

// On Apple systems a symbol loses one leading underscore, on Linux it is kept, and on an unknown
// system it is kept with one warning per call; a frame inside the application image is written as
// base plus offset whatever its symbol.
TEST_F(ZEDEErrorLogFormatterTest, FrameCodesAndTheirWarnings) {
    RUDERizorReportContents c = installedCrash();
    RUDERizorReportStackFrameInfo systemFrame{0x7f0000000100,
                                              RUDERizorReportSymbolInfo{"_IO_puts", 0x7f00000000f0, 0}};
    RUDERizorReportStackFrameInfo ownFrame{0x401234,
                                           RUDERizorReportSymbolInfo{"_ZN4main3runEv", 0x401200, 0}};
    struct Row {
        int32_t operatingSystem;
        std::string systemCode;
        bool warned;
    };
    const Row rows[] = {
        {kOperatingSystemLinux, "_IO_puts + 16", false},
        {kOperatingSystemMacOSX, "IO_puts + 16", false},
        {kOperatingSystemAppleTVOS, "IO_puts + 16", false},
        {kOperatingSystemUnknown, "_IO_puts + 16", true},
    };
    for (const Row& row : rows) {
        log.clear();
        c.systemInfo.operatingSystem = row.operatingSystem;
        RUDERizorReport report(c);
        EXPECT_EQ(Formatter::formatStackFrame(systemFrame, report), row.systemCode);
        EXPECT_EQ(Formatter::formatStackFrame(ownFrame, report), "0x400000 + 4660");
        EXPECT_EQ(warnings().size(), row.warned ? 1u : 0u) << row.systemCode;
        if (row.warned) {
            EXPECT_THAT(warnings()[0],
                        HasSubstr("Symbol \"_IO_puts\" prefix rules are unknown for this OS!"));
        }
    }
    log.clear();
    c.systemInfo.operatingSystem = kOperatingSystemLinux;
    RUDERizorReport report(c);
    // Address 0 with no symbol and no image gives "0x0 + 0" without warning; a symbol with no
    // containing image warns and takes its offset from the symbol: 0x1234 − 0x1000 = 0x234 = 564.
    EXPECT_EQ(Formatter::formatStackFrame({0, std::nullopt}, report), "0x0 + 0");
    EXPECT_TRUE(warnings().empty());
    EXPECT_EQ(Formatter::formatStackFrame({0x1234, RUDERizorReportSymbolInfo{"_x", 0x1000, 0}}, report),
              "_x + 564");
    EXPECT_THAT(warnings(), ElementsAre(HasSubstr("Cannot find image for 0x1234")));
}

TEST_F(ZEDEErrorLogFormatterTest, WithoutProcessInfoOnlyReferencedImagesGo) {
    RUDERizorReportContents c = installedCrash();
    c.processInfo.reset();
    c.uuid.reset();
    std::shared_ptr<ZEDEAppleErrorLog> log = Formatter::errorLogFromCrashReport(RUDERizorReport(c));
    EXPECT_EQ(log->processName, "???");
    EXPECT_EQ(log->parentProcessName, "???");
    EXPECT_EQ(log->applicationPath, "???");
    EXPECT_EQ(log->processId, 0);
    EXPECT_FALSE(log->parentProcessId.has_value());
    ASSERT_TRUE(log->errorId.has_value());
    EXPECT_EQ(log->errorId->size(), 36u);
    EXPECT_NE(*log->errorId, *Formatter::errorLogFromCrashReport(RUDERizorReport(c))->errorId);
    std::vector<std::string> names;
    for (const auto& binary : *log->binaries) {
        names.push_back(*binary->name);
    }
    // With no process path no image counts as the application's own, so the plugin library, which
    // nothing points into, is dropped.
    EXPECT_THAT(names, ElementsAre("scrivloom", "libc.so.6"));
    EXPECT_EQ((*(*log->threads)[0]->frames)[0]->code, "0x400000 + 4660");
}

// Goes through the encoded report format: the 20 build-id bytes 0 to 19 become lowercase hex, and
// paths under the fixture's HOME come out anonymised.
TEST_F(ZEDEErrorLogFormatterTest, DecodedLinuxReportGivesAnAnonymousLog) {
    support::ReportFixture fixture;
    std::vector<uint8_t> buildId(20);
    for (size_t i = 0; i < buildId.size(); ++i) {
        buildId[i] = static_cast<uint8_t>(i);
    }
    fixture.setImages({fixture.image(0x400000, 0x1000, "/var/lib/tester/.local/bin/scrivloom", buildId,
                                     fixture.processor(kCPUTypeX86_64, 3))});
    Ruderizor__CrashReport__ProcessInfo process = RUDERIZOR__CRASH_REPORT__PROCESS_INFO__INIT;
    process.process_id = 77;
    process.process_name = fixture.text("scrivloom");
    process.process_path = fixture.text("/var/lib/tester/.local/bin/scrivloom");
    fixture.report.process_info = &process;
    std::vector<uint8_t> file = fixture.file();
    std::unique_ptr<RUDERizorReport> report = RUDERizorReport::initWithData(file, nullptr);
    ASSERT_NE(report, nullptr);
    std::shared_ptr<ZEDEAppleErrorLog> log = Formatter::errorLogFromCrashReport(*report);
    EXPECT_EQ(log->applicationPath, "/home/USER/.local/bin/scrivloom");
    ASSERT_EQ(log->binaries->size(), 1u);
    EXPECT_EQ((*log->binaries)[0]->binaryId, "000102030405060708090a0b0c0d0e0f10111213");
    EXPECT_EQ((*log->binaries)[0]->path, "/home/USER/.local/bin/scrivloom");
    EXPECT_EQ(log->osExceptionType, "SIGSEGV");
    EXPECT_EQ(log->processId, 77);
    // Unlike a report without process info, the decoded process section gives parent id 0 rather
    // than none.
    EXPECT_EQ(log->parentProcessId, 0);
}

// A wrapper exception saved under the text form of the report's uuid is attached as the log's
// exception; before saving, the log has none.
TEST_F(ZEDEErrorLogFormatterTest, AWrapperExceptionSavedForTheReportBecomesItsException) {
    RUDERizorReportContents c = installedCrash();
    c.uuid = ReportUUID{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88,
                        0x99, 0x00, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    RUDERizorReport report(c);
    EXPECT_EQ(Formatter::errorLogFromCrashReport(report)->exception, nullptr);

    auto wrapper = std::make_shared<ZEDEWrapperException>();
    wrapper->modelException = std::make_shared<ZEDEException>();
    wrapper->modelException->type = "System.NullReferenceException";
    wrapper->processId = 4242;
    ZEDEWrapperExceptionManager::saveWrapperException(wrapper, "11223344-5566-7788-9900-AABBCCDDEEFF");
    std::shared_ptr<ZEDEAppleErrorLog> log = Formatter::errorLogFromCrashReport(report);
    ASSERT_NE(log->exception, nullptr);
    EXPECT_EQ(log->exception->type, "System.NullReferenceException");
    // Deleted so the saved exception does not attach to a later report with the same uuid.
    ZEDEWrapperExceptionManager::deleteWrapperExceptionWithUUIDString("11223344-5566-7788-9900-AABBCCDDEEFF");
}

// The summary reuses the log's id, signal, times, process id and device, takes its reporter key
// from the install id and is not an app kill; a null report gives a null summary.
TEST_F(ZEDEErrorLogFormatterTest, ErrorReportSummarisesTheLog) {
    RUDERizorReport report(installedCrash());
    EXPECT_EQ(Formatter::errorReportFromCrashReport(nullptr), nullptr);
    std::shared_ptr<ZEDEErrorReport> summary = Formatter::errorReportFromCrashReport(&report);
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->incidentIdentifier(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(summary->reporterKey(), ZEDEInstallId::installId());
    EXPECT_EQ(summary->signal(), "SIGSEGV");
    EXPECT_FALSE(summary->exceptionName().has_value());
    EXPECT_EQ(summary->appStartTime(), at(1699999000));
    EXPECT_EQ(summary->appErrorTime(), at(1700000000) + std::chrono::milliseconds(999));
    EXPECT_EQ(summary->appProcessIdentifier(), 4242u);
    ASSERT_NE(summary->device(), nullptr);
    EXPECT_FALSE(summary->isAppKill());
    EXPECT_EQ(Formatter::uuidRefToString(std::nullopt), std::nullopt);
}

}  // namespace
