/*
 * Builds a crash report from the protobuf-c generated structs and packs it. The constructor fills
 * a small, complete default report. The helpers copy every string, byte buffer, submessage and
 * pointer array into shared_ptrs held in owned_, so the raw pointers stored in the message stay
 * valid for the fixture's lifetime. Helpers return pointers for the caller to wire into report or
 * other submessages. message() packs with protobuf-c, and file() adds the header in front of the
 * packed bytes.
 */
#include "tests/RUDERizorReporter/Support/ReportFixture.h"

namespace support {

// report points at the system, application and signal members, which is why the fixture cannot be
// copied: a copy's pointers would still lead into the original.
ReportFixture::ReportFixture()
    : report(RUDERIZOR__CRASH_REPORT__INIT),
      system(RUDERIZOR__CRASH_REPORT__SYSTEM_INFO__INIT),
      application(RUDERIZOR__CRASH_REPORT__APPLICATION_INFO__INIT),
      signal(RUDERIZOR__CRASH_REPORT__SIGNAL__INIT) {
    // The operating system is packed only because has_operating_system is set.
    system.has_operating_system = 1;
    system.operating_system = RUDERIZOR__CRASH_REPORT__SYSTEM_INFO__OPERATING_SYSTEM__LINUX;
    system.os_version = text("12");
    system.os_build = text("Debian GNU/Linux 12 (bookworm)");
    system.architecture = RUDERIZOR__ARCHITECTURE__X86_64;
    system.timestamp = 1700000000;
    application.identifier = text("org.scrivloom.Scrivloom");
    application.version = text("42");
    signal.name = text("SIGSEGV");
    signal.code = text("SEGV_MAPERR");
    signal.address = 0x10;
    report.system_info = &system;
    report.application_info = &application;
    report.signal = &signal;
    // The single frame's pc, 0x400100, lies 0x100 into the image at 0x400000 of size 0x1000, so a
    // decoder can attribute that frame to the image.
    setThreads({thread(0, true, {frame(0x400100)})});
    setImages({image(0x400000, 0x1000, "/usr/bin/scrivloom")});
}

std::vector<uint8_t> ReportFixture::message() const {
    // The buffer is sized by get_packed_size first, then pack fills exactly that many bytes.
    std::vector<uint8_t> packed(ruderizor__crash_report__get_packed_size(&report));
    ruderizor__crash_report__pack(&report, packed.data());
    return packed;
}

std::vector<uint8_t> ReportFixture::file() const {
    // The eight-byte header is the seven bytes of "rzcrash" followed by the version byte 1.
    std::vector<uint8_t> data = {'r', 'z', 'c', 'r', 'a', 's', 'h', 1};
    std::vector<uint8_t> packed = message();
    data.insert(data.end(), packed.begin(), packed.end());
    return data;
}

char* ReportFixture::text(const std::string& value) {
    // The fixture stores a shared_ptr rather than the string itself. When owned_ grows, only the
    // pointers move, so the character data returned here never moves.
    auto owned = std::make_shared<std::string>(value);
    owned_.push_back(owned);
    return owned->data();
}

ProtobufCBinaryData ReportFixture::bytes(const std::vector<uint8_t>& value) {
    auto owned = std::make_shared<std::vector<uint8_t>>(value);
    owned_.push_back(owned);
    // The binary data holds the length and a pointer into the owned copy, not into the caller's
    // vector.
    return ProtobufCBinaryData{owned->size(), owned->data()};
}

Ruderizor__CrashReport__Thread__StackFrame* ReportFixture::frame(uint64_t pc) {
    Ruderizor__CrashReport__Thread__StackFrame value = RUDERIZOR__CRASH_REPORT__THREAD__STACK_FRAME__INIT;
    value.pc = pc;
    // The stack struct is copied into owned storage by keep, and the returned pointer is that
    // copy.
    return keep(value);
}

Ruderizor__CrashReport__Thread__StackFrame* ReportFixture::frame(uint64_t pc, const std::string& symbol,
                                                                 uint64_t start) {
    Ruderizor__CrashReport__Symbol info = RUDERIZOR__CRASH_REPORT__SYMBOL__INIT;
    info.name = text(symbol);
    info.start_address = start;
    // The symbol submessage is attached after the plain frame is built, so both overloads share
    // the same defaults.
    Ruderizor__CrashReport__Thread__StackFrame* result = frame(pc);
    result->symbol = keep(info);
    return result;
}

Ruderizor__CrashReport__Thread* ReportFixture::thread(
    uint32_t number, bool crashed, const std::vector<Ruderizor__CrashReport__Thread__StackFrame*>& frames,
    const std::vector<std::pair<std::string, uint64_t>>& registers) {
    Ruderizor__CrashReport__Thread value = RUDERIZOR__CRASH_REPORT__THREAD__INIT;
    value.thread_number = number;
    value.crashed = crashed;
    // Each count is set from the same vector its pointer list is copied from, so the count always
    // matches the list.
    value.n_frames = frames.size();
    value.frames = list(frames);
    std::vector<Ruderizor__CrashReport__Thread__RegisterValue*> values;
    // Each register becomes its own owned RegisterValue whose name is copied with text.
    for (const auto& [name, registerValue] : registers) {
        Ruderizor__CrashReport__Thread__RegisterValue entry =
            RUDERIZOR__CRASH_REPORT__THREAD__REGISTER_VALUE__INIT;
        entry.name = text(name);
        entry.value = registerValue;
        values.push_back(keep(entry));
    }
    value.n_registers = values.size();
    value.registers = list(values);
    return keep(value);
}

Ruderizor__CrashReport__Processor* ReportFixture::processor(uint64_t type, uint64_t subtype, bool mach) {
    Ruderizor__CrashReport__Processor value = RUDERIZOR__CRASH_REPORT__PROCESSOR__INIT;
    // With mach false, has_encoding stays 0 and no encoding is packed.
    if (mach) {
        value.has_encoding = 1;
        value.encoding = RUDERIZOR__CRASH_REPORT__PROCESSOR__TYPE_ENCODING__TYPE_ENCODING_MACH;
    }
    value.type = type;
    value.subtype = subtype;
    return keep(value);
}

Ruderizor__CrashReport__BinaryImage* ReportFixture::image(uint64_t base, uint64_t size,
                                                          const std::string& name,
                                                          const std::vector<uint8_t>& uuid,
                                                          Ruderizor__CrashReport__Processor* codeType) {
    Ruderizor__CrashReport__BinaryImage value = RUDERIZOR__CRASH_REPORT__BINARY_IMAGE__INIT;
    value.base_address = base;
    value.size = size;
    value.name = text(name);
    // An empty uuid leaves has_uuid at 0, so the packed image carries no uuid.
    if (!uuid.empty()) {
        value.has_uuid = 1;
        value.uuid = bytes(uuid);
    }
    // codeType may be null, and then the image has no code type submessage.
    value.code_type = codeType;
    return keep(value);
}

void ReportFixture::setThreads(const std::vector<Ruderizor__CrashReport__Thread*>& threads) {
    // Replaces both the count and the list. The earlier list stays in owned_ until the fixture
    // ends.
    report.n_threads = threads.size();
    report.threads = list(threads);
}

void ReportFixture::setImages(const std::vector<Ruderizor__CrashReport__BinaryImage*>& images) {
    report.n_binary_images = images.size();
    report.binary_images = list(images);
}

}  // namespace support
