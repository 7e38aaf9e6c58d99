/*
 * Opens the report file and streams one report into it through the log writer, using a
 * size-limited buffered file.
 */
#include "RUDERizorReporter/CrashReportFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "RUDERizorReporter/AsyncFile.h"

namespace ruderizor {

ruderizor_error_t ruderizor_live_report_write(crash_handler_context* context, pid_t crashed_thread,
                                              const ruderizor_async_thread_state* state,
                                              const ruderizor_signal_info* signal_info, bool keep_stopped) {
    // O_NOFOLLOW fails the open when the path's last component is a symbolic link. O_TRUNC drops
    // any earlier content.
    int fd =
        open(context->report_path, O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        return RUDERIZOR_EINTERNAL;
    }
    // A report left by an older run may carry wider permissions.
    fchmod(fd, S_IRUSR | S_IWUSR);
    ruderizor_async_file file;
    ruderizor_async_file_init(&file, fd, kReportSizeLimit);
    ruderizor_error_t result = ruderizor_log_writer_write(
        &context->writer, crashed_thread, context->image_list, &file, signal_info, state, keep_stopped);
    // The writer is closed whatever the write returned, and the file is closed even if that fails.
    // The write's own result is returned only when both closes worked.
    bool closed = ruderizor_log_writer_close(&context->writer);
    if (!ruderizor_async_file_close(&file) || !closed) {
        return RUDERIZOR_EINTERNAL;
    }
    return result;
}

}  // namespace ruderizor
