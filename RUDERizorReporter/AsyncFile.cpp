/*
 * Buffers bytes in a fixed array and writes them to a descriptor with write(), retrying
 * interrupted calls. Init must run before write, flush or close, and close flushes before it
 * closes. A limit on the total bytes per file is checked before anything is buffered or counted.
 */
#include "RUDERizorReporter/AsyncFile.h"

#include <unistd.h>

#include <cerrno>

#include "RUDERizorReporter/AsyncString.h"

namespace ruderizor {

ssize_t ruderizor_async_writen(int fd, const void* bytes, size_t length) {
    const auto* data = static_cast<const char*>(bytes);
    size_t left = length;
    while (left > 0) {
        ssize_t written = write(fd, data, left);
        if (written <= 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    return static_cast<ssize_t>(length);
}

void ruderizor_async_file_init(ruderizor_async_file* file, int fd, uint64_t limit) {
    file->fd = fd;
    file->limit = limit;
    file->total = 0;
    file->buffered = 0;
}

bool ruderizor_async_file_write(ruderizor_async_file* file, const void* bytes, size_t length) {
    // Written as a subtraction so that total + length cannot overflow. With limit 1000 and total
    // 900, a 200-byte write fails because 900 > 800, while a 100-byte write is accepted.
    if (file->limit != 0 && (length > file->limit || file->total > file->limit - length)) {
        return false;
    }
    file->total += length;
    // The buffer is emptied first when the new bytes would not fit, so output keeps its order even
    // when a large write then bypasses the buffer.
    if (file->buffered + length > ruderizor_async_file::kBufferSize && !ruderizor_async_file_flush(file)) {
        return false;
    }
    if (length > ruderizor_async_file::kBufferSize) {
        return ruderizor_async_writen(file->fd, bytes, length) >= 0;
    }
    ruderizor_async_memcpy(file->buffer + file->buffered, bytes, length);
    file->buffered += length;
    return true;
}

bool ruderizor_async_file_flush(ruderizor_async_file* file) {
    if (file->buffered == 0) {
        return true;
    }
    ssize_t written = ruderizor_async_writen(file->fd, file->buffer, file->buffered);
    // The count is cleared even when the write failed, so a failed flush drops those bytes.
    file->buffered = 0;
    return written >= 0;
}

bool ruderizor_async_file_close(ruderizor_async_file* file) {
    bool flushed = ruderizor_async_file_flush(file);
    bool closed = close(file->fd) == 0;
    return flushed && closed;
}

}  // namespace ruderizor
