/*
 * Decompresses a whole gzip string with zlib, 16 KiB of output at a time.
 */
#pragma once

#include <zlib.h>

#include <string>

namespace zedetest {

// The text inside a gzip stream; empty when it is not one.
inline std::string inflated(const std::string& gzip) {
    z_stream stream{};
    // 31 is 15, the largest window, plus 16, which tells zlib to expect a gzip wrapper.
    if (inflateInit2(&stream, 31) != Z_OK) {
        return {};
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip.data()));
    stream.avail_in = static_cast<uInt>(gzip.size());
    std::string out;
    int status = Z_OK;
    while (status == Z_OK) {
        char chunk[16384];
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(chunk, sizeof chunk - stream.avail_out);
    }
    inflateEnd(&stream);
    // Truncated or corrupt input ends the loop on another status and gives empty.
    return status == Z_STREAM_END ? out : std::string();
}

}  // namespace zedetest
