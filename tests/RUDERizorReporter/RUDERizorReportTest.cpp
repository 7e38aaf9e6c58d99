/*
 * Tests the crash report decoder and RUDERizorReport's queries. RUDERizorReport::initWithData
 * checks an 8-byte header made of magic text and a version byte, unpacks the protobuf-c message
 * and then checks its sections. On any failure it returns a null report and fills a ReporterError.
 * Most tests start from ReportFixture's small valid report, change one section, pack it with
 * file() and decode it. One test calls the decoding steps directly, and the last builds a report
 * from contents in memory to test imageForAddress.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "RUDERizorReporter/RUDERizorReport.h"
#include "RUDERizorReporter/RUDERizorReportDecoding.h"
#include "tests/RUDERizorReporter/Support/ReportFixture.h"

namespace {

using namespace ruderizor;
using support::ReportFixture;
using Bytes = std::vector<uint8_t>;

// Holds the decoded report together with the error the decoder wrote, so a test can check the text
// after a failure.
struct Decoded {
    std::unique_ptr<RUDERizorReport> report;
    ReporterError error;
};

Decoded decode(const Bytes& data) {
    Decoded result;
    // A failed decode returns null and writes its code and text into result.error.
    result.report = RUDERizorReport::initWithData(data, &result.error);
    return result;
}

std::unique_ptr<RUDERizorReport> decodeOrFail(const ReportFixture& fixture) {
    Decoded result = decode(fixture.file());
    // A null report fails the test and prints the decoder's text, but the null pointer is still
    // returned, so callers must stop on it themselves.
    EXPECT_NE(result.report, nullptr) << result.error.localizedDescription;
    return std::move(result.report);
}

// Joins raw header bytes and message bytes, so a row can pair any header with any message.
Bytes withHeader(const std::string& header, const Bytes& message) {
    Bytes data(header.begin(), header.end());
    data.insert(data.end(), message.begin(), message.end());
    return data;
}

// Each row breaks the small valid fixture in one way; the report must fail
// with that row's text and code 2.
TEST(RUDERizorReportDecoding, EachProblemOfTheFileGivesItsText) {
    // Each row names its case, builds the file from a fresh fixture that it may change, and gives
    // the expected text.
    struct Row {
        const char* name;
        std::function<Bytes(ReportFixture&)> file;
        std::string text;
    };
    // Headers are built with an explicit length of 8 so the version byte survives even when it is
    // zero; without the length, the zero would end the string at 7 bytes. Only version 1 decodes,
    // and 0 and 2 each get their number in the text.
    const std::vector<Row> rows = {
        {"empty", [](ReportFixture&) { return Bytes{}; }, "Could not decode truncated crash log"},
        {"bare header", [](ReportFixture&) { return withHeader(std::string("rzcrash\x01", 8), {}); },
         "Could not decode truncated crash log"},
        {"wrong magic",
         [](ReportFixture& f) { return withHeader(std::string("rzcrasX\x01", 8), f.message()); },
         "Could not decode invalid crash log header"},
        {"version 2", [](ReportFixture& f) { return withHeader(std::string("rzcrash\x02", 8), f.message()); },
         "Could not decode unsupported crash report version: 2"},
        {"version 0", [](ReportFixture& f) { return withHeader(std::string("rzcrash\x00", 8), f.message()); },
         "Could not decode unsupported crash report version: 0"},
        {"not a message",
         [](ReportFixture&) {
             // Three 0xFF bytes after a valid header cannot be unpacked, so only the generic text
             // comes back.
             return withHeader(std::string("rzcrash\x01", 8), {0xFF, 0xFF, 0xFF});
         },
         "An unknown error occured decoding the crash report"},
        {"required signal missing",
         [](ReportFixture& f) {
             // The message is packed without its signal; the unpacking refuses it, so the text is
             // the generic one and not a section's own.
             f.report.signal = nullptr;
             return f.file();
         },
         "An unknown error occured decoding the crash report"},
        {"message cut short",
         [](ReportFixture& f) {
             Bytes data = f.file();
             // The header is whole here, so the failure comes from unpacking the partial message
             // and gives the generic text, not the truncated one.
             data.resize(data.size() - 3);
             return data;
         },
         "An unknown error occured decoding the crash report"},
        {"report UUID of 15 bytes",
         [](ReportFixture& f) {
             Ruderizor__CrashReport__ReportInfo info = RUDERIZOR__CRASH_REPORT__REPORT_INFO__INIT;
             info.has_uuid = 1;
             // A report UUID must be exactly 16 bytes; 15 here and 17 in the next row both fail.
             info.uuid = f.bytes(Bytes(15, 1));
             f.report.report_info = f.keep(info);
             return f.file();
         },
         "Report UUID value is not a standard 16 bytes"},
        {"report UUID of 17 bytes",
         [](ReportFixture& f) {
             Ruderizor__CrashReport__ReportInfo info = RUDERIZOR__CRASH_REPORT__REPORT_INFO__INIT;
             info.has_uuid = 1;
             info.uuid = f.bytes(Bytes(17, 1));
             f.report.report_info = f.keep(info);
             return f.file();
         },
         "Report UUID value is not a standard 16 bytes"},
        {"unknown architecture without machine section",
         [](ReportFixture& f) {
             // With no machine section nothing else can supply the processor, so an unknown
             // architecture is an error here; the processor test shows that a machine section
             // makes it acceptable.
             f.system.architecture = RUDERIZOR__ARCHITECTURE__ARCHITECTURE_UNKNOWN;
             return f.file();
         },
         "Crash report has an unknown architecture"},
        {"architecture outside the enumeration",
         [](ReportFixture& f) {
             // As protobuf-c leaves a number outside the enumeration.
             const int32_t outside = 77;
             // memcpy writes 77 into the enum field without a cast, as unpacking would leave an
             // unlisted number, and the decoder treats it like the unknown architecture.
             std::memcpy(&f.system.architecture, &outside, sizeof(outside));
             return f.file();
         },
         "Crash report has an unknown architecture"},
        {"256 Mach codes",
         [](ReportFixture& f) {
             Ruderizor__CrashReport__Signal__MachException mach =
                 RUDERIZOR__CRASH_REPORT__SIGNAL__MACH_EXCEPTION__INIT;
             // 256 codes are one too many; the dates test decodes 255.
             mach.n_codes = 256;
             mach.codes = f.keep(std::vector<uint64_t>(256, 7))->data();
             f.signal.mach_exception = f.keep(mach);
             return f.file();
         },
         "Crash report includes too many Mach Exception codes"},
        {"no threads",
         [](ReportFixture& f) {
             // An empty thread list is refused even though the fixture's images are still present.
             f.setThreads({});
             return f.file();
         },
         "Crash report is missing thread state information"},
        {"threads but no images",
         [](ReportFixture& f) {
             // With threads present, an empty image list gets its own text.
             f.setImages({});
             return f.file();
         },
         "Crash report is missing binary image information"},
    };
    for (const Row& row : rows) {
        // A fresh fixture per row keeps one row's changes out of the next.
        ReportFixture fixture;
        Decoded result = decode(row.file(fixture));
        EXPECT_EQ(result.report, nullptr) << row.name;
        // Every row, whatever its cause, gives code InvalidReport.
        EXPECT_EQ(result.error.code, ReporterErrorCode::InvalidReport) << row.name;
        EXPECT_EQ(result.error.localizedDescription, row.text) << row.name;
    }
}

// The unpacking already refuses a file without a required field; the steps
// still answer their own texts for a message built in memory.
TEST(RUDERizorReportDecoding, StepsNameTheMissingSectionOrField) {
    using namespace decoding;
    ReportFixture f;
    struct Row {
        std::function<bool(ReporterError*)> step;
        std::string text;
    };
    // Each copy below differs from the fixture's valid section by a single cleared field, so a
    // step's refusal can only come from that field.
    auto processor = f.processor(0x01000007, 3);
    Ruderizor__CrashReport__SystemInfo noVersion = f.system;
    noVersion.os_version = nullptr;
    Ruderizor__CrashReport__ApplicationInfo noIdentifier = f.application;
    noIdentifier.identifier = nullptr;
    Ruderizor__CrashReport__ApplicationInfo noVersionApp = f.application;
    noVersionApp.version = nullptr;
    Ruderizor__CrashReport__Signal noName = f.signal;
    noName.name = nullptr;
    Ruderizor__CrashReport__Signal noCode = f.signal;
    noCode.code = nullptr;
    // This exception has a reason but no name; noReason has a name but no reason.
    Ruderizor__CrashReport__Exception exception = RUDERIZOR__CRASH_REPORT__EXCEPTION__INIT;
    exception.reason = f.text("reason");
    Ruderizor__CrashReport__Exception noReason = RUDERIZOR__CRASH_REPORT__EXCEPTION__INIT;
    noReason.name = f.text("name");
    Ruderizor__CrashReport__Symbol noSymbolName = RUDERIZOR__CRASH_REPORT__SYMBOL__INIT;
    // A copy of fixture frame 1 that points at a symbol without a name, so extractStackFrameInfo
    // fails with the symbol step's text.
    Ruderizor__CrashReport__Thread__StackFrame frameWithoutSymbolName = *f.frame(1);
    frameWithoutSymbolName.symbol = &noSymbolName;
    Ruderizor__CrashReport__MachineInfo machineWithoutProcessor = RUDERIZOR__CRASH_REPORT__MACHINE_INFO__INIT;
    Ruderizor__CrashReport__MachineInfo machine = machineWithoutProcessor;
    machine.processor = processor;
    Ruderizor__CrashReport unnamedRegister = f.report;
    unnamedRegister.n_threads = 1;
    unnamedRegister.threads = f.list(std::vector{f.thread(0, true, {}, {{"rip", 1}})});
    // The thread's single register is built with the name rip, and the name is then cleared.
    unnamedRegister.threads[0]->registers[0]->name = nullptr;
    Ruderizor__CrashReport unnamedImage = f.report;
    unnamedImage.n_binary_images = 1;
    unnamedImage.binary_images = f.list(std::vector{f.image(0, 1, "x")});
    // The image is built with a name, which is then cleared so only the name is missing.
    unnamedImage.binary_images[0]->name = nullptr;

    // Each step returns false when it refuses, so every row negates it and true means the step
    // refused.
    const std::vector<Row> rows = {
        {[&](ReporterError* e) { return !extractSystemInfo(nullptr, std::nullopt, e); },
         "Crash report is missing System Information section"},
        {[&](ReporterError* e) { return !extractSystemInfo(&noVersion, std::nullopt, e); },
         "Crash report is missing System Information OS version field"},
        {[&](ReporterError* e) { return !extractProcessorInfo(nullptr, e); },
         "Crash report is missing processor info section"},
        {[&](ReporterError* e) { return !extractMachineInfo(nullptr, e); },
         "Crash report is missing Machine Information section"},
        {[&](ReporterError* e) { return !extractApplicationInfo(nullptr, e); },
         "Crash report is missing Application Information section"},
        {[&](ReporterError* e) { return !extractApplicationInfo(&noIdentifier, e); },
         "Crash report is missing Application Information app identifier field"},
        {[&](ReporterError* e) { return !extractApplicationInfo(&noVersionApp, e); },
         "Crash report is missing Application Information app version field"},
        {[&](ReporterError* e) { return !extractProcessInfo(nullptr, e); },
         "Crash report is missing Process Information section"},
        {[&](ReporterError* e) { return !extractSignalInfo(nullptr, e); },
         "Crash report is missing Signal Information section"},
        {[&](ReporterError* e) { return !extractSignalInfo(&noName, e); },
         "Crash report is missing signal name field"},
        {[&](ReporterError* e) { return !extractSignalInfo(&noCode, e); },
         "Crash report is missing signal code field"},
        {[&](ReporterError* e) { return !extractMachExceptionInfo(nullptr, e); },
         "Crash report is missing Mach Exception Information section"},
        {[&](ReporterError* e) { return !extractStackFrameInfo(nullptr, false, e); },
         "Crash report is missing stack frame information"},
        {[&](ReporterError* e) { return !extractSymbolInfo(nullptr, e); },
         "Crash report is missing symbol information"},
        {[&](ReporterError* e) { return !extractStackFrameInfo(&frameWithoutSymbolName, false, e); },
         "Crash report is missing symbol information"},
        {[&](ReporterError* e) { return !extractThreadInfo(&unnamedRegister, false, e); },
         "Missing register name in register value"},
        {[&](ReporterError* e) { return !extractImageInfo(&unnamedImage, e); },
         "Missing image name in image record"},
        {[&](ReporterError* e) { return !extractExceptionInfo(nullptr, false, e); },
         "Crash report is missing Exception Information section"},
        {[&](ReporterError* e) { return !extractExceptionInfo(&exception, false, e); },
         "Crash report is missing exception name field"},
        {[&](ReporterError* e) { return !extractExceptionInfo(&noReason, false, e); },
         "Crash report is missing exception reason field"},
    };
    // Each step runs twice, once with an error to fill and once with nullptr, so every step must
    // accept a missing error pointer and still refuse.
    for (const Row& row : rows) {
        ReporterError error;
        EXPECT_TRUE(row.step(&error)) << row.text;
        EXPECT_EQ(error.localizedDescription, row.text);
        EXPECT_EQ(error.code, ReporterErrorCode::InvalidReport) << row.text;
        EXPECT_TRUE(row.step(nullptr)) << "without an error pointer: " << row.text;
    }
    // A machine section is fine without a processor, and passes one through.
    EXPECT_FALSE(extractMachineInfo(&machineWithoutProcessor, nullptr)->processorInfo.has_value());
    // The processor's type 0x01000007 arrives unchanged in processorInfo.
    EXPECT_EQ(extractMachineInfo(&machine, nullptr)->processorInfo->type, 0x01000007u);
}

TEST(RUDERizorReportDecoding, LinuxReportDecodesWithItsBuildIds) {
    ReportFixture f;
    // Byte i is i*13 cut to 8 bits: 0, 13, 26 and 39 give 00 0d 1a 27, and byte 19 gives 247,
    // which is f7. The 20 bytes become the 40 lowercase hex digits expected below.
    Bytes buildId(20);
    for (size_t i = 0; i < buildId.size(); ++i) {
        buildId[i] = static_cast<uint8_t>(i * 13);
    }
    // Only the first image gets a processor, so the second image's codeType stays empty.
    f.setImages({f.image(0x400000, 0x1000, "/usr/bin/scrivloom", buildId, f.processor(0x01000007, 3)),
                 f.image(0x7f0000000000, 0x2000, "/usr/lib/x86_64-linux-gnu/libc.so.6", Bytes(20, 0xAB))});
    std::unique_ptr<RUDERizorReport> report = decodeOrFail(f);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->systemInfo().operatingSystem, kOperatingSystemLinux);
    // The OS values come from the fixture's own values, since this test does not set them.
    EXPECT_EQ(report->systemInfo().operatingSystemVersion, "12");
    EXPECT_EQ(report->systemInfo().operatingSystemBuild, "Debian GNU/Linux 12 (bookworm)");
    // The report has no machine section, so the processor comes from the fixture's architecture
    // with encoding 1.
    EXPECT_EQ(report->systemInfo().processorInfo, (RUDERizorReportProcessorInfo{1, 0x01000007, 3}));
    ASSERT_EQ(report->images().size(), 2u);
    EXPECT_EQ(report->images()[0].imageUUID, "000d1a2734414e5b6875828f9ca9b6c3d0ddeaf7");
    // A build ID of twenty equal bytes still gives 40 hex digits.
    EXPECT_TRUE(report->images()[1].hasImageUUID());
    EXPECT_EQ(report->images()[1].imageUUID->size(), 40u);
    EXPECT_FALSE(report->images()[1].codeType.has_value());
    EXPECT_EQ(report->applicationInfo().applicationIdentifier, "org.scrivloom.Scrivloom");
    // Optional fields the fixture leaves unset stay empty instead of becoming empty strings or
    // defaults.
    EXPECT_FALSE(report->applicationInfo().applicationMarketingVersion.has_value());
    EXPECT_FALSE(report->uuid().has_value());
    EXPECT_FALSE(report->hasMachineInfo());
    EXPECT_FALSE(report->hasProcessInfo());
    EXPECT_FALSE(report->hasExceptionInfo());
    EXPECT_FALSE(report->customData().has_value());
    EXPECT_EQ(report->signalInfo().name, "SIGSEGV");
    EXPECT_EQ(report->signalInfo().address, 0x10u);
}

TEST(RUDERizorReportDecoding, AbsentFieldsStayAbsentAndEmptyOnesEmpty) {
    ReportFixture f;
    // A timestamp of 0 reads as no timestamp, and has_operating_system 0 gives
    // kOperatingSystemUnknown.
    f.system.timestamp = 0;
    f.system.has_operating_system = 0;
    Ruderizor__CrashReport__ProcessInfo process = RUDERIZOR__CRASH_REPORT__PROCESS_INFO__INIT;
    process.process_id = 12;
    process.parent_process_id = 0;
    // A present but empty name stays an empty string, while the unset path stays absent.
    process.process_name = f.text("");
    f.report.process_info = &process;
    Ruderizor__CrashReport__Exception exception = RUDERIZOR__CRASH_REPORT__EXCEPTION__INIT;
    exception.name = f.text("std::logic_error");
    exception.reason = f.text("");
    f.report.exception = &exception;
    f.setThreads({f.thread(3, false, {})});
    // Custom data marked present with zero bytes is kept as an empty value, not dropped.
    f.report.has_custom_data = 1;
    f.report.custom_data = f.bytes({});
    std::unique_ptr<RUDERizorReport> report = decodeOrFail(f);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->systemInfo().operatingSystem, kOperatingSystemUnknown);
    EXPECT_FALSE(report->systemInfo().timestamp.has_value());
    EXPECT_FALSE(report->processInfo()->processStartTime.has_value());
    EXPECT_EQ(report->processInfo()->processName, "");
    EXPECT_FALSE(report->processInfo()->processPath.has_value());
    // The exception has no frames, so stackFrames is absent rather than an empty list.
    EXPECT_FALSE(report->exceptionInfo()->stackFrames.has_value());
    EXPECT_EQ(report->exceptionInfo()->exceptionReason, "");
    // A thread built without frames decodes to an empty frame list and keeps its number 3.
    EXPECT_TRUE(report->threads()[0].stackFrames.empty());
    EXPECT_EQ(report->threads()[0].threadNumber, 3);
    ASSERT_TRUE(report->customData().has_value());
    EXPECT_TRUE(report->customData()->empty());
}

TEST(RUDERizorReportDecoding, DatesUuidAndMachCodes) {
    ReportFixture f;
    Ruderizor__CrashReport__ProcessInfo process = RUDERIZOR__CRASH_REPORT__PROCESS_INFO__INIT;
    process.has_start_time = 1;
    // The start time is whole seconds since the epoch.
    process.start_time = 1699999999;
    f.report.process_info = &process;
    Ruderizor__CrashReport__ReportInfo info = RUDERIZOR__CRASH_REPORT__REPORT_INFO__INIT;
    info.has_uuid = 1;
    // These 16 bytes print as uppercase hex in groups of 8, 4, 4, 4 and 12 digits.
    info.uuid = f.bytes(
        {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF});
    f.report.report_info = &info;
    Ruderizor__CrashReport__Signal__MachException mach =
        RUDERIZOR__CRASH_REPORT__SIGNAL__MACH_EXCEPTION__INIT;
    // 255 codes decode, while 256 fail in the table test; code i is i*3.
    std::vector<uint64_t> codes(255);
    for (size_t i = 0; i < codes.size(); ++i) {
        codes[i] = i * 3;
    }
    mach.type = 1;
    mach.n_codes = codes.size();
    mach.codes = codes.data();
    f.signal.mach_exception = &mach;
    std::unique_ptr<RUDERizorReport> report = decodeOrFail(f);
    ASSERT_NE(report, nullptr);
    // The fixture's own timestamp, counted in seconds since the epoch.
    EXPECT_EQ(report->systemInfo().timestamp->time_since_epoch(), std::chrono::seconds(1700000000));
    EXPECT_EQ(report->processInfo()->processStartTime->time_since_epoch(), std::chrono::seconds(1699999999));
    EXPECT_EQ(RUDERizorReport::uuidString(*report->uuid()), "00112233-4455-6677-8899-AABBCCDDEEFF");
    EXPECT_EQ(report->machExceptionInfo()->codes, codes);
}

TEST(RUDERizorReportDecoding, ProcessorComesFromTheMachineSectionOrTheArchitecture) {
    struct Row {
        Ruderizor__Architecture architecture;
        uint64_t type;
        uint64_t subtype;
    };
    // Without a machine section the processor comes from the architecture with encoding 1; each
    // row pairs an architecture with the type and subtype it gives.
    const Row rows[] = {
        {RUDERIZOR__ARCHITECTURE__X86_32, 7, 3},         {RUDERIZOR__ARCHITECTURE__X86_64, 0x01000007, 3},
        {RUDERIZOR__ARCHITECTURE__ARMV6, 12, 6},         {RUDERIZOR__ARCHITECTURE__PPC, 18, 0},
        {RUDERIZOR__ARCHITECTURE__PPC64, 0x01000012, 0}, {RUDERIZOR__ARCHITECTURE__ARMV7, 12, 9},
    };
    for (const Row& row : rows) {
        ReportFixture f;
        f.system.architecture = row.architecture;
        std::unique_ptr<RUDERizorReport> report = decodeOrFail(f);
        ASSERT_NE(report, nullptr);
        EXPECT_EQ(report->systemInfo().processorInfo,
                  (RUDERizorReportProcessorInfo{1, row.type, row.subtype}));
    }
    ReportFixture f;
    // An unknown architecture is accepted once a machine section supplies the processor. That
    // processor is built with false as its third argument and is used as given, with encoding 0.
    f.system.architecture = RUDERIZOR__ARCHITECTURE__ARCHITECTURE_UNKNOWN;
    Ruderizor__CrashReport__MachineInfo machine = RUDERIZOR__CRASH_REPORT__MACHINE_INFO__INIT;
    machine.processor = f.processor(0x0100000C, 2, false);
    machine.processor_count = 4;
    machine.logical_processor_count = 8;
    f.report.machine_info = &machine;
    std::unique_ptr<RUDERizorReport> report = decodeOrFail(f);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->systemInfo().processorInfo, (RUDERizorReportProcessorInfo{0, 0x0100000C, 2}));
    EXPECT_EQ(report->machineInfo()->logicalProcessorCount, 8u);
    // The model name is never set, so it stays absent.
    EXPECT_FALSE(report->machineInfo()->modelName.has_value());
}

TEST(RUDERizorReportDecoding, PointerAuthenticationBitsGoOnlyOnArm64e) {
    // A value with bits set above its low part 0x123456789.
    constexpr uint64_t kSigned = 0xA5B0000123456789ull;
    struct Row {
        uint64_t type;
        uint64_t subtype;
        uint64_t expected;
    };
    // Only type 0x0100000C with subtype 2 clears the high bits, leaving 0x123456789; subtype 0, or
    // another type with subtype 2, keeps the full value.
    const Row rows[] = {
        {0x0100000C, 2, 0x123456789ull},
        {0x0100000C, 0, kSigned},
        {0x01000007, 2, kSigned},
    };
    for (const Row& row : rows) {
        ReportFixture f;
        Ruderizor__CrashReport__MachineInfo machine = RUDERIZOR__CRASH_REPORT__MACHINE_INFO__INIT;
        machine.processor = f.processor(row.type, row.subtype);
        f.report.machine_info = &machine;
        f.setThreads({f.thread(0, true, {f.frame(kSigned)})});
        Ruderizor__CrashReport__Exception exception = RUDERIZOR__CRASH_REPORT__EXCEPTION__INIT;
        exception.name = f.text("n");
        exception.reason = f.text("r");
        exception.n_frames = 1;
        exception.frames = f.list(std::vector{f.frame(kSigned)});
        f.report.exception = &exception;
        std::unique_ptr<RUDERizorReport> report = decodeOrFail(f);
        ASSERT_NE(report, nullptr);
        // Thread frames and exception frames get the same treatment.
        EXPECT_EQ(report->threads()[0].stackFrames[0].instructionPointer, row.expected);
        EXPECT_EQ(report->exceptionInfo()->stackFrames->at(0).instructionPointer, row.expected);
    }
    // With no machine section there is no processor to match, so the value is kept whole.
    ReportFixture withoutMachine;
    withoutMachine.setThreads({withoutMachine.thread(0, true, {withoutMachine.frame(kSigned)})});
    EXPECT_EQ(decodeOrFail(withoutMachine)->threads()[0].stackFrames[0].instructionPointer, kSigned);
}

TEST(RUDERizorReport, ImageForAddressIsEndExclusiveAndFirstWins) {
    RUDERizorReportContents contents;
    // first covers 0x1000 up to 0x1100 and second covers 0x1080 up to 0x1180, so the two overlap.
    // The end of top lies past UINT64_MAX, and empty has size 0.
    contents.images = {
        {std::nullopt, 0x1000, 0x100, "first", std::nullopt},
        {std::nullopt, 0x1080, 0x100, "second", std::nullopt},
        {std::nullopt, UINT64_MAX - 0xF, 0x100, "top", std::nullopt},
        {std::nullopt, 0x5000, 0, "empty", std::nullopt},
    };
    RUDERizorReport report(contents);
    EXPECT_EQ(report.imageForAddress(0x1000)->imageName, "first");
    // 0x10FF lies in both first and second, and the first listed image wins.
    EXPECT_EQ(report.imageForAddress(0x10FF)->imageName, "first");
    EXPECT_EQ(report.imageForAddress(0x1100)->imageName, "second");
    // 0x1180 is the end of second, and ends are excluded.
    EXPECT_EQ(report.imageForAddress(0x1180), nullptr);
    EXPECT_EQ(report.imageForAddress(0xFFF), nullptr);
    // Although top's base plus its size passes 2^64, the highest address still falls in top.
    EXPECT_EQ(report.imageForAddress(UINT64_MAX)->imageName, "top");
    // A zero-size image holds no address, not even its own base.
    EXPECT_EQ(report.imageForAddress(0x5000), nullptr);
}

}  // namespace
