/*
 * Reads memory of a process by address without faulting. Each address range is first checked for
 * wrap-around, then read with process_vm_readv, or through a pipe when the read mode demands it or
 * when the call is refused for the process itself. Typed readers wrap the copy and pass each
 * result through a byte-order swap table. The read mode is one process-wide atomic setting that
 * every copy loads.
 */
#include "RUDERizorReporter/AsyncTask.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace ruderizor {
namespace {

// Loaded with relaxed ordering on every copy, so a change affects only copies that load it
// afterwards.
std::atomic<TaskReadMode> readMode{TaskReadMode::Automatic};

// A pipe write copies from the caller's memory with the kernel's checked copy,
// so an unreadable source gives EFAULT instead of a fault; the bytes are then
// read back into `dest`. Chunks stay below the pipe's capacity so a write
// never blocks on a full pipe.
ruderizor_error_t probeThroughPipe(uint64_t address, void* dest, size_t length) {
    int fds[2];
    // Each probe uses a fresh pipe, which is closed on every path below, so no descriptor outlives
    // the call.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return RUDERIZOR_EUNKNOWN;
    }
    constexpr size_t kChunk = 4096;
    ruderizor_error_t result = RUDERIZOR_ESUCCESS;
    auto* out = static_cast<char*>(dest);
    size_t done = 0;
    while (done < length && result == RUDERIZOR_ESUCCESS) {
        size_t want = length - done < kChunk ? length - done : kChunk;
        ssize_t written = write(fds[1], reinterpret_cast<const void*>(address + done), want);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            // EFAULT is how the kernel reports an unreadable source. It maps to ENOTFOUND, the
            // same as an unreadable page in the process_vm_readv path.
            result = errno == EFAULT ? RUDERIZOR_ENOTFOUND : RUDERIZOR_EUNKNOWN;
            break;
        }
        size_t got = 0;
        // Drains exactly what was written, so the pipe is empty before the next chunk.
        while (got < static_cast<size_t>(written)) {
            ssize_t n = read(fds[0], out + done + got, static_cast<size_t>(written) - got);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                result = RUDERIZOR_EUNKNOWN;
                break;
            }
            got += static_cast<size_t>(n);
        }
        // A partial write moves done only by the bytes actually taken, and the next pass continues
        // from there.
        done += static_cast<size_t>(written);
    }
    close(fds[0]);
    close(fds[1]);
    return result;
}

// Reads one value and, when that worked, passes it through `swap`.
template <typename T>
ruderizor_error_t readValue(ruderizor_task_t task, uint64_t address, int64_t offset, T* result,
                            T (*swap)(T)) {
    ruderizor_error_t error = ruderizor_async_task_memcpy(task, address, offset, result, sizeof(T));
    // A failed read leaves *result unswapped. uint8 reads pass a null swap.
    if (error == RUDERIZOR_ESUCCESS && swap != nullptr) {
        *result = swap(*result);
    }
    return error;
}

}  // namespace

bool ruderizor_async_address_apply_offset(uint64_t base, int64_t offset, uint64_t* result) {
    uint64_t sum = 0;
    if (offset >= 0) {
        if (__builtin_add_overflow(base, static_cast<uint64_t>(offset), &sum)) {
            return false;
        }
    } else {
        // Negating through unsigned arithmetic keeps INT64_MIN well defined.
        uint64_t magnitude = 0 - static_cast<uint64_t>(offset);
        // Example: base 0x10 with offset -0x20 gives a magnitude of 0x20, which is larger than
        // base, so the sum would drop below 0 and false is returned.
        if (magnitude > base) {
            return false;
        }
        sum = base - magnitude;
    }
    if (result != nullptr) {
        *result = sum;
    }
    return true;
}

ruderizor_error_t ruderizor_async_task_memcpy(ruderizor_task_t task, uint64_t address, int64_t offset,
                                              void* dest, size_t length) {
    uint64_t start = 0;
    // The offset is checked before the zero-length shortcut, so an out-of-range address fails even
    // when nothing is copied.
    if (!ruderizor_async_address_apply_offset(address, offset, &start)) {
        return RUDERIZOR_ENOMEM;
    }
    if (length == 0) {
        return RUDERIZOR_ESUCCESS;
    }
    uint64_t last = 0;
    // The last byte must fit as well. Starting at 2^64 - 4, a 4-byte read ends at 2^64 - 1 and
    // passes, while a 5-byte read wraps and fails.
    if (__builtin_add_overflow(start, length - 1, &last)) {
        return RUDERIZOR_ENOMEM;
    }
    if (readMode.load(std::memory_order_relaxed) == TaskReadMode::PipeProbe) {
        return probeThroughPipe(start, dest, length);
    }
    iovec local{dest, length};
    iovec remote{reinterpret_cast<void*>(start), length};
    ssize_t copied = process_vm_readv(task, &local, 1, &remote, 1, 0);
    if (copied == static_cast<ssize_t>(length)) {
        return RUDERIZOR_ESUCCESS;
    }
    // dest may already hold the bytes that came before the unreadable page, but callers get only
    // the error code.
    if (copied >= 0 || errno == EFAULT) {
        // A short copy stops at the first page that cannot be read.
        return RUDERIZOR_ENOTFOUND;
    }
    // The pipe probe reads the caller's own address space, so it stands in only when the task is
    // this process.
    if ((errno == EPERM || errno == ENOSYS) && task == getpid()) {
        return probeThroughPipe(start, dest, length);
    }
    return errno == EPERM ? RUDERIZOR_EACCESS : RUDERIZOR_EUNKNOWN;
}

void ruderizor_async_task_set_read_mode(TaskReadMode mode) {
    readMode.store(mode, std::memory_order_relaxed);
}

ruderizor_error_t ruderizor_async_task_read_uint8(ruderizor_task_t task, uint64_t address, int64_t offset,
                                                  uint8_t* result) {
    return readValue<uint8_t>(task, address, offset, result, nullptr);
}

ruderizor_error_t ruderizor_async_task_read_uint16(ruderizor_task_t task,
                                                   const RUderizor_async_byteorder* byteorder,
                                                   uint64_t address, int64_t offset, uint16_t* result) {
    return readValue(task, address, offset, result, byteorder->swap16);
}

ruderizor_error_t ruderizor_async_task_read_uint32(ruderizor_task_t task,
                                                   const RUderizor_async_byteorder* byteorder,
                                                   uint64_t address, int64_t offset, uint32_t* result) {
    return readValue(task, address, offset, result, byteorder->swap32);
}

ruderizor_error_t ruderizor_async_task_read_uint64(ruderizor_task_t task,
                                                   const RUderizor_async_byteorder* byteorder,
                                                   uint64_t address, int64_t offset, uint64_t* result) {
    return readValue(task, address, offset, result, byteorder->swap64);
}

pid_t ruderizor_async_thread_self() {
    return static_cast<pid_t>(syscall(SYS_gettid));
}

}  // namespace ruderizor
