#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "Platform/Foundation/UncaughtException.h"
#include "RUDERizorReporter/AsyncFile.h"
#include "RUDERizorReporter/ImageList.h"
#include "RUDERizorReporter/RUDERizorError.h"
#include "RUDERizorReporter/ThreadState.h"

namespace ruderizor {

// Everything a report holds that is known before the crash, copied when the
// writer is prepared, so that writing the report later takes nothing from
// the heap.
struct ruderizor_log_writer {
    uint32_t symbol_strategy;
    bool user_requested;
    uint8_t uuid[16];
    char* os_version;
    char* os_build;
    char* machine_model;
    int64_t cpu_type;
    int64_t cpu_subtype;
    uint32_t physical_cpu_count;
    uint32_t logical_cpu_count;
    char* application_identifier;
    char* application_version;
    // Null when the application has none.
    char* application_marketing_version;
    char* process_name;
    pid_t process_id;
    char* process_path;
    uint64_t process_start_time;
    char* parent_process_name;
    pid_t parent_process_id;
    bool native;
    struct {
        bool has_exception;
        char* name;
        char* reason;
        uint64_t* frames;
        size_t frame_count;
    } uncaught_exception;
    uint8_t* custom_data;
    size_t custom_data_length;
};

// What the report says about the signal: its number, code and fault address.
struct ruderizor_signal_info {
    int signal;
    int code;
    uint64_t address;
};

// The largest report file; frames and images are cut so that a report always
// fits and decodes.
inline constexpr uint64_t kReportSizeLimit = 262144;

// Prepares `writer`: copies the application's names, reads the process,
// system and machine facts and makes the report's UUID. RUDERIZOR_EINVAL when
// the process's own facts cannot be read. Not async-signal-safe.
ruderizor_error_t ruderizor_log_writer_init(ruderizor_log_writer* writer, const char* identifier,
                                            const char* version, const char* marketing_version,
                                            uint32_t symbol_strategy, bool user_requested);

// Records the exception that is about to end the process. Its name keeps at
// most 1 KiB and its reason at most 64 KiB, each cut between UTF-8
// characters, so that the report still fits its size limit. Recording a
// second one is a programming error.
void RUderizor_log_writer_set_exception(ruderizor_log_writer* writer,
                                        const platform::UncaughtException& exception);

// Replaces the custom data (null removes it).
void ruderizor_log_writer_set_custom_data(ruderizor_log_writer* writer, const uint8_t* bytes, size_t length);

// Writes the whole report to `file`: the other threads are stopped while it
// is written and released afterwards unless `keep_stopped`. `crashed_thread`
// is the kernel thread id of the thread the report is about; `current_state`
// the calling thread's registers (null leaves the calling thread out).
// Async-signal-safe.
ruderizor_error_t ruderizor_log_writer_write(ruderizor_log_writer* writer, pid_t crashed_thread,
                                             ruderizor_async_image_list* image_list,
                                             ruderizor_async_file* file,
                                             const ruderizor_signal_info* signal_info,
                                             const ruderizor_async_thread_state* current_state,
                                             bool keep_stopped);

// Where the last report write spent its time, in CLOCK_MONOTONIC
// nanoseconds: its start, the end of stopping the threads, the time spent
// walking stacks, and its end. Read by measurements in the crash callback.
struct ruderizor_write_timings {
    uint64_t started;
    uint64_t stopped;
    uint64_t unwinding;
    uint64_t finished;
};
const ruderizor_write_timings* ruderizor_log_writer_last_timings();

bool ruderizor_log_writer_close(ruderizor_log_writer* writer);
void ruderizor_log_writer_free(ruderizor_log_writer* writer);

}  // namespace ruderizor
