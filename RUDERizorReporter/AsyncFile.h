#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace ruderizor {

// Writes all `length` bytes to `fd`, retrying after EINTR. Answers the number
// of bytes written, or -1 when a write fails. Async-signal-safe.
ssize_t ruderizor_async_writen(int fd, const void* bytes, size_t length);

// Buffered output for crash-time writing: no allocation, a 256-byte buffer,
// and an optional limit on the total number of bytes accepted so that a
// runaway report cannot fill the disk.
struct ruderizor_async_file {
    static constexpr size_t kBufferSize = 256;

    int fd;
    // 0 means no limit.
    uint64_t limit;
    // Every byte accepted so far, buffered or written.
    uint64_t total;
    size_t buffered;
    unsigned char buffer[kBufferSize];
};

void ruderizor_async_file_init(ruderizor_async_file* file, int fd, uint64_t limit);

// Accepts `length` bytes. Refuses (false, nothing counted) a write that would
// take the total past the limit, so later smaller writes that fit still go
// through. Writes of more than 256 bytes go straight to the descriptor.
bool ruderizor_async_file_write(ruderizor_async_file* file, const void* bytes, size_t length);

// Writes out whatever is buffered.
bool ruderizor_async_file_flush(ruderizor_async_file* file);

// Flushes, then closes the descriptor; true only when both worked.
bool ruderizor_async_file_close(ruderizor_async_file* file);

}  // namespace ruderizor
