/*
 * Tests how RUDERizorReportTextFormatter renders crash reports as text. Reports are built in
 * memory from RUDERizorReportContents, mostly by changing linuxCrash, and rendered with
 * stringValueForCrashReport or formatReport; one test decodes a fixture file first. Three golden
 * tests compare whole reports. The rest check single lines with substring matchers and, through
 * CapturingLogSink, the warnings the formatter logs.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RUDERizorReporter/RUDERizorReport.h"
#include "RUDERizorReporter/RUDERizorReportTextFormatter.h"
#include "tests/RUDERizorReporter/Support/ReportFixture.h"
#include "tests/support/CapturingLogSink.h"

namespace {

using namespace ruderizor;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Turns seconds since the epoch into a ReportDate.
ReportDate at(int64_t seconds) {
    return ReportDate(std::chrono::seconds(seconds));
}

// Processor info tagged kProcessorTypeEncodingMach; the code type test shows that other encodings
// render as Unknown.
RUDERizorReportProcessorInfo mach(uint64_t type, uint64_t subtype) {
    return {kProcessorTypeEncodingMach, type, subtype};
}

std::vector<uint8_t> buildId() {
    // Bytes 0xA0 up to 0xB3, which print as the hex run between angle brackets in Binary Images.
    std::vector<uint8_t> bytes(20);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<uint8_t>(0xA0 + i);
    }
    return bytes;
}

// A 64-bit Linux crash: a crashed thread with five registers and a frame in
// the executable (symbol) and one in libc (no symbol), and a second thread
// whose only frame is 0.
RUDERizorReportContents linuxCrash() {
    RUDERizorReportContents c;
    c.uuid = ReportUUID{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                        0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    c.machineInfo = RUDERizorReportMachineInfo{"Standard PC", mach(kCPUTypeX86_64, 3), 4, 8};
    c.processInfo =
        RUDERizorReportProcessInfo{"scrivloom", 4242, "/usr/bin/scrivloom", at(1699999000), "bash", 1, true};
    c.applicationInfo = {"org.scrivloom.Scrivloom", "42", "1.2"};
    c.systemInfo = {kOperatingSystemLinux, "12",           "Debian GNU/Linux 12 (bookworm)",
                    kArchitectureX86_64,   at(1700000000), mach(kCPUTypeX86_64, 3)};
    c.signalInfo = {"SIGSEGV", "SEGV_MAPERR", 0x10};
    RUDERizorReportThreadInfo crashed;
    crashed.threadNumber = 0;
    crashed.crashed = true;
    crashed.stackFrames = {{0x401234, RUDERizorReportSymbolInfo{"_ZN4main3runEv", 0x401200, 0}},
                           {0x7f0000000100, std::nullopt}};
    // Five registers fill one line of four and a second line holding only rip.
    crashed.registers = {{"rax", 1}, {"rbx", 2}, {"rcx", 3}, {"rdx", 4}, {"rip", 0x401234}};
    RUDERizorReportThreadInfo other;
    other.threadNumber = 1;
    other.stackFrames = {{0, std::nullopt}};
    c.threads = {crashed, other};
    std::vector<uint8_t> id = buildId();
    c.images = {
        {mach(kCPUTypeX86_64, 3), 0x400000, 0x2000, "/usr/bin/scrivloom",
         RUDERizorReportBinaryImageInfo::uuidText(id.data(), id.size())},
        {mach(kCPUTypeX86_64, 3), 0x7f0000000000, 0x1000, "/usr/lib/x86_64-linux-gnu/libc.so.6",
         std::nullopt},
    };
    return c;
}

TEST(RUDERizorReportTextFormatter, Golden64BitReportWithFiveRegisters) {
    // The sink is in place before formatting, so any warning would appear in log.texts().
    support::CapturingLogSink log;
    RUDERizorReport report(linuxCrash());
    EXPECT_EQ(RUDERizorReportTextFormatter::stringValueForCrashReport(report, RUDERizorReportTextFormatiOS),
              "Incident Identifier: 00112233-4455-6677-8899-AABBCCDDEEFF\n"
              "Hardware Model:      Standard PC\n"
              "Process:         scrivloom [4242]\n"
              "Path:            /usr/bin/scrivloom\n"
              "Identifier:      org.scrivloom.Scrivloom\n"
              "Version:         1.2 (42)\n"
              "Code Type:       X86-64\n"
              "Parent Process:  bash [1]\n"
              "\n"
              "Date/Time:       2023-11-14 22:13:20 +0000\n"
              "OS Version:      Linux 12 (Debian GNU/Linux 12 (bookworm))\n"
              "Report Version:  104\n"
              "\n"
              "Exception Type:  SIGSEGV\n"
              "Exception Codes: SEGV_MAPERR at 0x10\n"
              "Crashed Thread:  0\n"
              "\n"
              "Thread 0 Crashed:\n"
              "0   scrivloom                           0x0000000000401234 _ZN4main3runEv + 52\n"
              "1   libc.so.6                           0x00007f0000000100 0x7f0000000000 + 256\n"
              "\n"
              "Thread 1:\n"
              "0   ???                                 0x0000000000000000 0x0 + 0\n"
              "\n"
              "Thread 0 crashed with X86-64 Thread State:\n"
              "   rax: 0x0000000000000001    rbx: 0x0000000000000002    rcx: 0x0000000000000003 "
              "   rdx: 0x0000000000000004 \n"
              "   rip: 0x0000000000401234 \n"
              "\n"
              "Binary Images:\n"
              "          0x400000 -           0x401fff +scrivloom x86_64  "
              "<a0a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3> "
              "/usr/bin/scrivloom\n"
              "    0x7f0000000000 -     0x7f0000000fff  libc.so.6 x86_64  <??\?> "
              "/usr/lib/x86_64-linux-gnu/libc.so.6\n");
    // The frame at 0 is in no image but is not worth a line; Linux symbols
    // keep their underscore without one either.
    EXPECT_TRUE(log.texts().empty());
}

TEST(RUDERizorReportTextFormatter, Golden32BitReportWithException) {
    RUDERizorReportContents c;
    c.applicationInfo = {"org.scrivloom.Scrivloom", "42", std::nullopt};
    c.systemInfo = {kOperatingSystemMacOSX, "10.6.8",     std::nullopt,
                    kArchitectureX86_32,    std::nullopt, mach(kCPUTypeX86, 3)};
    c.processInfo = RUDERizorReportProcessInfo{
        std::nullopt, 77, "/usr/bin/scrivloom", std::nullopt, std::nullopt, 1, true};
    c.signalInfo = {"SIGABRT", "SI_TKILL", 0};
    // The exception adds the Application Specific Information and Last Exception Backtrace
    // sections; its frame prints 0x8048100 - 0x8048000 = 256 from its image base.
    c.exceptionInfo =
        RUDERizorReportExceptionInfo{"std::runtime_error", "disk full",
                                     std::vector<RUDERizorReportStackFrameInfo>{{0x8048100, std::nullopt}}};
    RUDERizorReportThreadInfo thread;
    thread.crashed = true;
    thread.threadNumber = 0;
    // On Mac OS X the leading underscore is dropped, giving main + 16, since 0x8048120 - 0x8048110
    // = 16.
    thread.stackFrames = {{0x8048120, RUDERizorReportSymbolInfo{"_main", 0x8048110, 0}}};
    thread.registers = {{"eax", 1}, {"ebx", 2}};
    c.threads = {thread};
    c.images = {{mach(kCPUTypeX86, 3), 0x8048000, 0x1000, "/usr/bin/scrivloom", std::nullopt}};
    RUDERizorReport report(c);
    EXPECT_EQ(RUDERizorReportTextFormatter::stringValueForCrashReport(report, RUDERizorReportTextFormatiOS),
              "Incident Identifier: ???\n"
              "Hardware Model:      ???\n"
              "Process:         ??? [77]\n"
              "Path:            /usr/bin/scrivloom\n"
              "Identifier:      org.scrivloom.Scrivloom\n"
              "Version:         42\n"
              "Code Type:       X86\n"
              "Parent Process:  ??? [1]\n"
              "\n"
              "Date/Time:       (null)\n"
              "OS Version:      Mac OS X 10.6.8 (??\?)\n"
              "Report Version:  104\n"
              "\n"
              "Exception Type:  SIGABRT\n"
              "Exception Codes: SI_TKILL at 0x0\n"
              "Crashed Thread:  0\n"
              "\n"
              "Application Specific Information:\n"
              "*** Terminating app due to uncaught exception 'std::runtime_error', reason: 'disk full'\n"
              "\n"
              "Last Exception Backtrace:\n"
              "0   scrivloom                           0x08048100 0x8048000 + 256\n"
              "\n"
              "Thread 0 Crashed:\n"
              "0   scrivloom                           0x08048120 main + 16\n"
              "\n"
              "Thread 0 crashed with X86 Thread State:\n"
              "   eax: 0x00000001    ebx: 0x00000002 \n"
              "\n"
              "Binary Images:\n"
              " 0x8048000 -  0x8048fff +scrivloom i386  <??\?> /usr/bin/scrivloom\n");
}

TEST(RUDERizorReportTextFormatter, GoldenReportWithoutACrashedThread) {
    RUDERizorReportContents c = linuxCrash();
    // With no thread crashed, both the Crashed Thread line and the thread state section disappear.
    c.threads[0].crashed = false;
    c.processInfo.reset();
    c.machineInfo.reset();
    c.uuid.reset();
    c.images.resize(1);
    c.threads.resize(1);
    c.threads[0].stackFrames.resize(1);
    RUDERizorReport report(c);
    EXPECT_EQ(RUDERizorReportTextFormatter::stringValueForCrashReport(report, RUDERizorReportTextFormatiOS),
              "Incident Identifier: ???\n"
              "Hardware Model:      ???\n"
              "Process:         ??? [???]\n"
              "Path:            ???\n"
              "Identifier:      org.scrivloom.Scrivloom\n"
              "Version:         1.2 (42)\n"
              "Code Type:       X86-64\n"
              "Parent Process:  ??? [???]\n"
              "\n"
              "Date/Time:       2023-11-14 22:13:20 +0000\n"
              "OS Version:      Linux 12 (Debian GNU/Linux 12 (bookworm))\n"
              "Report Version:  104\n"
              "\n"
              "Exception Type:  SIGSEGV\n"
              "Exception Codes: SEGV_MAPERR at 0x10\n"
              "\n"
              "Thread 0:\n"
              "0   scrivloom                           0x0000000000401234 _ZN4main3runEv + 52\n"
              "\n"
              "Binary Images:\n"
              "          0x400000 -           0x401fff  scrivloom x86_64  "
              "<a0a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3> "
              "/usr/bin/scrivloom\n");
}

std::string render(const RUDERizorReportContents& contents) {
    return RUDERizorReportTextFormatter::stringValueForCrashReport(RUDERizorReport(contents),
                                                                   RUDERizorReportTextFormatiOS);
}

TEST(RUDERizorReportTextFormatter, CodeTypeFromTheFirstUsableImageElseTheProcessor) {
    RUDERizorReportContents c = linuxCrash();
    // The first image has no code type, so the second image's ARM64 type names the Code Type.
    c.images[0].codeType.reset();
    c.images[1].codeType = mach(kCPUTypeARM64, 0);
    std::string text = render(c);
    EXPECT_THAT(text, HasSubstr("Code Type:       ARM-64\n"));

    c.images[1].codeType = RUDERizorReportProcessorInfo{kProcessorTypeEncodingUnknown, kCPUTypeX86, 3};
    c.systemInfo.processorInfo = {kProcessorTypeEncodingUnknown, kCPUTypeX86, 3};
    text = render(c);
    EXPECT_THAT(text, HasSubstr("Code Type:       Unknown\n"));
    EXPECT_THAT(text, HasSubstr("0x0000000000401234"));
    EXPECT_THAT(text, HasSubstr(" ???  <"));

    // A Mach type with no known name prints its number.
    c.systemInfo.processorInfo = mach(99, 0);
    EXPECT_THAT(render(c), HasSubstr("Code Type:       Unknown (99)\n"));
}

TEST(RUDERizorReportTextFormatter, OperatingSystemNames) {
    struct Row {
        int32_t code;
        const char* name;
    };
    // Codes 0 and 2 both print Mac OS X, and a code with no name prints Unknown with its number.
    const Row rows[] = {{0, "Mac OS X"},   {1, "iPhone OS"}, {2, "Mac OS X"},
                        {4, "Apple tvOS"}, {5, "Linux"},     {7, "Unknown (7)"}};
    for (const Row& row : rows) {
        RUDERizorReportContents c = linuxCrash();
        c.systemInfo.operatingSystem = row.code;
        EXPECT_THAT(render(c), HasSubstr(std::string("OS Version:      ") + row.name + " 12 ("));
    }
}

TEST(RUDERizorReportTextFormatter, TwoCrashedThreadsAndRepeatedOrEmptyImages) {
    RUDERizorReportContents c = linuxCrash();
    // With both threads crashed, the Crashed Thread line names thread 0 while the state section
    // shows only thread 1's registers.
    c.threads[1].crashed = true;
    c.threads[1].registers = {{"r8", 8}};
    // A second image at base 0x400000 is left out of Binary Images, and the zero-size image prints
    // its base as both start and end.
    c.images.push_back({std::nullopt, 0x400000, 0x10, "/usr/bin/again", std::nullopt});
    c.images.push_back({std::nullopt, 0x500000, 0, "/usr/lib/empty.so", std::nullopt});
    std::string text = render(c);
    EXPECT_THAT(text, HasSubstr("Crashed Thread:  0\n"));
    EXPECT_THAT(text, HasSubstr("Thread 1 crashed with X86-64 Thread State:\n"
                                "    r8: 0x0000000000000008 \n\n"));
    EXPECT_THAT(text, Not(HasSubstr("Thread 0 crashed with")));
    EXPECT_THAT(text, Not(HasSubstr("again")));
    EXPECT_THAT(
        text, HasSubstr("          0x500000 -           0x500000  empty.so ???  <??\?> /usr/lib/empty.so\n"));
}

TEST(RUDERizorReportTextFormatter, ArmRegisterR12IsShownAsIp) {
    RUDERizorReportContents c = linuxCrash();
    // For ARM with subtype 9, r12 prints as ip, values get 8 digits and the image architecture
    // reads armv7.
    c.machineInfo->processorInfo = mach(kCPUTypeARM, 9);
    c.images[0].codeType = mach(kCPUTypeARM, 9);
    c.threads[0].registers = {{"r12", 12}, {"sp", 1}};
    std::string text = render(c);
    EXPECT_THAT(text, HasSubstr("    ip: 0x0000000c     sp: 0x00000001 \n"));
    EXPECT_THAT(text, HasSubstr("armv7"));
}

TEST(RUDERizorReportTextFormatter, FrameLinesAndWhatTheyLog) {
    RUDERizorReport report(linuxCrash());
    support::CapturingLogSink log;
    EXPECT_EQ(RUDERizorReportTextFormatter::formatStackFrame({0x1234, std::nullopt}, 3, report, false),
              "3   ???                                 0x00001234 0x0 + 0\n");
    EXPECT_THAT(log.texts(), ElementsAre("[RUDERizorReporter] Cannot find image for 0x1234"));

    log.clear();
    RUDERizorReportContents mac = linuxCrash();
    mac.systemInfo.operatingSystem = kOperatingSystemMacOSX;
    mac.images[0].imageName = "/Applications/Scrivloom.app/Contents/MacOS/Schrëibër";
    // On Mac OS X _main loses its underscore, and index 12 takes two of its four columns. The
    // multi-byte name gets the same padding as scrivloom, so the column counts characters rather
    // than bytes.
    EXPECT_EQ(
        RUDERizorReportTextFormatter::formatStackFrame(
            {0x401234, RUDERizorReportSymbolInfo{"_main", 0x401200, 0}}, 12, RUDERizorReport(mac), true),
        "12  Schrëibër                           0x0000000000401234 main + 52\n");
    RUDERizorReportContents unknown = linuxCrash();
    unknown.systemInfo.operatingSystem = kOperatingSystemUnknown;
    // With an unknown OS the underscore is kept and a warning is logged; after clear the log holds
    // only that warning, so the Mac OS X call logged nothing.
    EXPECT_EQ(
        RUDERizorReportTextFormatter::formatStackFrame(
            {0x401234, RUDERizorReportSymbolInfo{"_main", 0x401200, 0}}, 0, RUDERizorReport(unknown), true),
        "0   scrivloom                           0x0000000000401234 _main + 52\n");
    EXPECT_THAT(log.texts(),
                ElementsAre("[RUDERizorReporter] Symbol \"_main\" prefix rules are unknown for this OS!"));
}

TEST(RUDERizorReportTextFormatter, BytesInTheChosenEncodingAndFormatIgnored) {
    RUDERizorReportContents c = linuxCrash();
    c.applicationInfo.applicationIdentifier = "café→";
    RUDERizorReport report(c);
    // formatReport returns bytes in the encoding given to the constructor.
    auto text = [&](ReportStringEncoding encoding) {
        std::vector<uint8_t> bytes =
            RUDERizorReportTextFormatter(RUDERizorReportTextFormatiOS, encoding).formatReport(report);
        return std::string(bytes.begin(), bytes.end());
    };
    EXPECT_THAT(text(ReportStringEncoding::UTF8), HasSubstr("Identifier:      café→\n"));
    // ASCII turns each of the two characters beyond ASCII into ?, while Latin-1 writes the first
    // as one byte and only the arrow becomes ?.
    EXPECT_THAT(text(ReportStringEncoding::ASCII), HasSubstr("Identifier:      caf??\n"));
    EXPECT_THAT(text(ReportStringEncoding::ISOLatin1), HasSubstr("Identifier:      caf\xE9?\n"));
    // Format 7 names no format, yet the text equals the UTF-8 iOS output, so the format argument
    // changes nothing here.
    EXPECT_EQ(text(ReportStringEncoding::UTF8), RUDERizorReportTextFormatter::stringValueForCrashReport(
                                                    report, static_cast<RUDERizorReportTextFormat>(7)));
}

TEST(RUDERizorReportTextFormatter, DecodedLinuxReportRenders) {
    support::ReportFixture fixture;
    fixture.setImages({fixture.image(0x400000, 0x1000, "/usr/bin/scrivloom", std::vector<uint8_t>(20, 0x5A),
                                     fixture.processor(kCPUTypeX86_64, 3))});
    std::vector<uint8_t> file = fixture.file();
    // initWithData accepts a null error pointer.
    std::unique_ptr<RUDERizorReport> report = RUDERizorReport::initWithData(file, nullptr);
    ASSERT_NE(report, nullptr);
    std::string text =
        RUDERizorReportTextFormatter::stringValueForCrashReport(*report, RUDERizorReportTextFormatiOS);
    EXPECT_THAT(text, HasSubstr("OS Version:      Linux 12 (Debian GNU/Linux 12 (bookworm))\n"));
    // The twenty 0x5A bytes print as 40 hex digits.
    EXPECT_THAT(text, HasSubstr("<5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a>"));
    // The fixture's own timestamp, rendered in UTC.
    EXPECT_THAT(text, HasSubstr("Date/Time:       2023-11-14 22:13:20 +0000\n"));
}

}  // namespace
