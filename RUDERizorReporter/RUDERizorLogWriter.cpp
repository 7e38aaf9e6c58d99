/*
 * Fills a ruderizor_log_writer ahead of any crash with heap copies of what the report needs: the
 * application's names, process and parent facts from /proc, machine facts from SystemFacts, and a
 * random UUID. ruderizor_log_writer_init must run first because it zeroes the struct. The two
 * setters then add the exception and custom data, and ruderizor_log_writer_free releases every
 * owned buffer and zeroes the struct again.
 */
#include "RUDERizorReporter/RUDERizorLogWriter.h"

#include <sys/random.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "Platform/Foundation/DeviceInfo.h"
#include "RUDERizorReporter/RUDERizorProcessInfo.h"
#include "RUDERizorReporter/SystemFacts.h"

namespace ruderizor {
namespace {

// The most of an exception's name and reason a report keeps: the report must
// stay under its size limit to decode at all, and the threads and images need
// most of that room.
constexpr size_t kMaxExceptionName = 1024;
constexpr size_t kMaxExceptionReason = 64 * 1024;

char* copy(const std::string& text) {
    return strdup(text.c_str());
}

// At most `limit` bytes of `text`, cut before the character the limit falls
// in so that the kept part is still whole UTF-8 characters.
char* copyAtMost(const std::string& text, size_t limit) {
    if (text.size() <= limit) {
        return copy(text);
    }
    size_t cut = limit;
    // A character is at most four bytes: at most three continuation bytes
    // (10xxxxxx) lie between the cut and the character's first byte.
    for (int back = 0; back < 3 && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80;
         ++back) {
        --cut;
    }
    // strndup copies at most `cut` bytes and adds its own terminator.
    return strndup(text.data(), cut);
}

void makeUuid(uint8_t uuid[16]) {
    // Any short or failed read, not just an error, sends all 16 bytes to the random() fallback.
    if (getrandom(uuid, 16, 0) != 16) {
        // Without the kernel's randomness the report still needs an id.
        for (int i = 0; i < 16; ++i) {
            uuid[i] = static_cast<uint8_t>(random());
        }
    }
    // These two lines set the version nibble to 4 and the variant bits to 10, so the id reads as a
    // random (version 4) UUID.
    uuid[6] = static_cast<uint8_t>((uuid[6] & 0x0F) | 0x40);
    uuid[8] = static_cast<uint8_t>((uuid[8] & 0x3F) | 0x80);
}

}  // namespace

ruderizor_error_t ruderizor_log_writer_init(ruderizor_log_writer* writer, const char* identifier,
                                            const char* version, const char* marketing_version,
                                            uint32_t symbol_strategy, bool user_requested) {
    // Zeroing first means every field left unfilled is null or 0, so ruderizor_log_writer_free can
    // release the struct even after an early return.
    memset(writer, 0, sizeof(*writer));
    writer->symbol_strategy = symbol_strategy;
    writer->user_requested = user_requested;
    makeUuid(writer->uuid);
    writer->application_identifier = strdup(identifier);
    writer->application_version = strdup(version);
    if (marketing_version != nullptr) {
        writer->application_marketing_version = strdup(marketing_version);
    }

    std::optional<RUDERizorProcessInfo> process = RUDERizorProcessInfo::currentProcessInfo();
    if (!process) {
        // The application strings are already copied at this point; they stay owned by the writer
        // and are released by ruderizor_log_writer_free.
        return RUDERIZOR_EINVAL;
    }
    writer->process_id = process->processID();
    if (process->processName()) {
        writer->process_name = copy(*process->processName());
    }
    writer->process_start_time = static_cast<uint64_t>(process->startTime().tv_sec);
    char path[PATH_MAX];
    // readlink writes no terminator and returns -1 on failure; that case gives strndup a length of
    // 0, so process_path becomes an empty string.
    ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    writer->process_path = strndup(path, length > 0 ? static_cast<size_t>(length) : 0);
    writer->parent_process_id = process->parentProcessID();
    // A parent that cannot be read, for example because it has already exited, just leaves
    // parent_process_name null.
    if (std::optional<RUDERizorProcessInfo> parent =
            RUDERizorProcessInfo::initWithProcessID(writer->parent_process_id)) {
        if (parent->processName()) {
            writer->parent_process_name = copy(*parent->processName());
        }
    }

    std::shared_ptr<platform::DeviceInfo> device = platform::DeviceInfo::system();
    SystemFacts facts = SystemFacts::read(*device);
    if (std::optional<std::string> model = facts.stringNamed("hw.model")) {
        writer->machine_model = copy(*model);
    }
    if (std::optional<int32_t> type = facts.int32Named("hw.cputype")) {
        writer->cpu_type = *type;
    }
    if (std::optional<int32_t> subtype = facts.int32Named("hw.cpusubtype")) {
        writer->cpu_subtype = *subtype;
    }
    if (std::optional<int32_t> physical = facts.int32Named("hw.physicalcpu_max")) {
        writer->physical_cpu_count = static_cast<uint32_t>(*physical);
    }
    if (std::optional<int32_t> logical = facts.int32Named("hw.logicalcpu_max")) {
        writer->logical_cpu_count = static_cast<uint32_t>(*logical);
    }
    std::optional<int32_t> native = facts.int32Named("sysctl.proc_native");
    // Only a fact that is present and equal to 0 clears `native`; a missing fact counts as native.
    writer->native = !(native && *native == 0);
    // On success os_build and os_version always hold text: missing facts become "" and "0.0".
    writer->os_build = copy(facts.stringNamed("kern.osversion").value_or(""));
    writer->os_version = copy(device->osVersion().value_or("0.0"));
    return RUDERIZOR_ESUCCESS;
}

void RUderizor_log_writer_set_exception(ruderizor_log_writer* writer,
                                        const platform::UncaughtException& exception) {
    // A second call ends the process instead of overwriting the exception already recorded.
    if (writer->uncaught_exception.has_exception) {
        // Two exceptions cannot both be the one that ends the process.
        abort();
    }
    writer->uncaught_exception.has_exception = true;
    writer->uncaught_exception.name = copyAtMost(exception.name(), kMaxExceptionName);
    writer->uncaught_exception.reason = copyAtMost(exception.reason(), kMaxExceptionReason);
    const std::vector<uint64_t>& addresses = exception.callStackReturnAddresses();
    if (!addresses.empty()) {
        // When malloc fails, frames stays null and frame_count stays 0, so the exception is kept
        // without its frames.
        writer->uncaught_exception.frames =
            static_cast<uint64_t*>(malloc(addresses.size() * sizeof(uint64_t)));
        if (writer->uncaught_exception.frames != nullptr) {
            memcpy(writer->uncaught_exception.frames, addresses.data(), addresses.size() * sizeof(uint64_t));
            writer->uncaught_exception.frame_count = addresses.size();
        }
    }
}

void ruderizor_log_writer_set_custom_data(ruderizor_log_writer* writer, const uint8_t* bytes, size_t length) {
    // The old data is released before anything else; on the first call custom_data is still null
    // from init, and free ignores null.
    free(writer->custom_data);
    writer->custom_data = nullptr;
    writer->custom_data_length = 0;
    if (bytes == nullptr) {
        return;
    }
    // For empty data one byte is requested so that custom_data is non-null with length 0, which
    // keeps empty data apart from no data at all.
    writer->custom_data = static_cast<uint8_t*>(malloc(length > 0 ? length : 1));
    if (writer->custom_data != nullptr) {
        memcpy(writer->custom_data, bytes, length);
        writer->custom_data_length = length;
    }
}

// The writer holds nothing open, so closing always succeeds.
bool ruderizor_log_writer_close(ruderizor_log_writer*) {
    return true;
}

void ruderizor_log_writer_free(ruderizor_log_writer* writer) {
    // Every string the writer may own; entries that are still null are harmless to free.
    char* owned[] = {writer->os_version,
                     writer->os_build,
                     writer->machine_model,
                     writer->application_identifier,
                     writer->application_version,
                     writer->application_marketing_version,
                     writer->process_name,
                     writer->process_path,
                     writer->parent_process_name,
                     writer->uncaught_exception.name,
                     writer->uncaught_exception.reason};
    for (char* text : owned) {
        free(text);
    }
    free(writer->uncaught_exception.frames);
    free(writer->custom_data);
    // After zeroing, all pointers are null, so a second call frees nothing.
    memset(writer, 0, sizeof(*writer));
}

}  // namespace ruderizor
