#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ruderizor.pb-c.h"

namespace support {

// A crash report message built with the generated protobuf-c types, packed by
// protobuf-c itself, for the decoder and its users to read. It starts as a
// small valid Linux report (system, application, one crashed thread with one
// frame, one image, SIGSEGV); tests change or drop what they check. Every
// string and list it points to is owned by the fixture.
class ReportFixture {
public:
    ReportFixture();
    ReportFixture(const ReportFixture&) = delete;
    ReportFixture& operator=(const ReportFixture&) = delete;

    // The whole file: "rzcrash", version 1, the packed message.
    std::vector<uint8_t> file() const;
    // The packed message alone.
    std::vector<uint8_t> message() const;

    // A copy of `value` that lives as long as the fixture.
    template <typename T>
    T* keep(T value) {
        auto owned = std::make_shared<T>(value);
        owned_.push_back(owned);
        return owned.get();
    }
    char* text(const std::string& value);
    ProtobufCBinaryData bytes(const std::vector<uint8_t>& value);
    template <typename T>
    T** list(const std::vector<T*>& items) {
        auto owned = std::make_shared<std::vector<T*>>(items);
        owned_.push_back(owned);
        return owned->data();
    }

    Ruderizor__CrashReport__Thread__StackFrame* frame(uint64_t pc);
    Ruderizor__CrashReport__Thread__StackFrame* frame(uint64_t pc, const std::string& symbol, uint64_t start);
    Ruderizor__CrashReport__Thread* thread(
        uint32_t number, bool crashed, const std::vector<Ruderizor__CrashReport__Thread__StackFrame*>& frames,
        const std::vector<std::pair<std::string, uint64_t>>& registers = {});
    Ruderizor__CrashReport__Processor* processor(uint64_t type, uint64_t subtype, bool mach = true);
    Ruderizor__CrashReport__BinaryImage* image(uint64_t base, uint64_t size, const std::string& name,
                                               const std::vector<uint8_t>& uuid = {},
                                               Ruderizor__CrashReport__Processor* codeType = nullptr);
    void setThreads(const std::vector<Ruderizor__CrashReport__Thread*>& threads);
    void setImages(const std::vector<Ruderizor__CrashReport__BinaryImage*>& images);

    Ruderizor__CrashReport report;
    Ruderizor__CrashReport__SystemInfo system;
    Ruderizor__CrashReport__ApplicationInfo application;
    Ruderizor__CrashReport__Signal signal;

private:
    std::vector<std::shared_ptr<void>> owned_;
};

}  // namespace support
