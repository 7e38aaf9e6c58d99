#pragma once

#include <sys/types.h>

#include "RUDERizorReporter/ImageList.h"
#include "RUDERizorReporter/RUDERizorLogWriter.h"

namespace ruderizor {

// What the crash-time callbacks receive, prepared when the reporter is
// enabled: the writer, the image list and the report's path.
struct crash_handler_context {
    ruderizor_log_writer writer;
    ruderizor_async_image_list* image_list;
    // NUL-terminated copy of the report's path.
    char* report_path;
};

// Writes the report for `crashed_thread` to the context's path: the file is
// created 0600 (never through a symbolic link) and truncated, and the output
// is limited to kReportSizeLimit bytes. The other threads stay stopped when
// `keep_stopped`, so that the crash callback sees them as they were.
// RUDERIZOR_EINTERNAL when the file cannot be opened, flushed or closed.
// Async-signal-safe.
ruderizor_error_t ruderizor_live_report_write(crash_handler_context* context, pid_t crashed_thread,
                                              const ruderizor_async_thread_state* state,
                                              const ruderizor_signal_info* signal_info, bool keep_stopped);

}  // namespace ruderizor
