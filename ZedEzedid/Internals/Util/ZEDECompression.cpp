#include "ZedEzedid/Internals/Util/ZEDECompression.h"

#include <zlib.h>

#include "ZedEzedid/Internals/Util/ZEDELogger.h"

namespace zedezedid {
namespace {

// Window bits 15 plus 16: a 32 KiB window inside a gzip wrapper.
constexpr int kGzipWindowBits = 31;
constexpr int kMemoryLevel = 8;

const char* initFailure(int status) {
    switch (status) {
        case Z_VERSION_ERROR:
            return "Version of zlib.h & libz library do not match!";
        case Z_MEM_ERROR:
            return "Not enough memory.";
        case Z_STREAM_ERROR:
            return "Invalid parameter passed in to function.";
        default:
            return "Unknown error!";
    }
}

const char* deflateFailure(int status) {
    switch (status) {
        case Z_STREAM_ERROR:
            return "Inconsistent stream state.";
        case Z_BUF_ERROR:
            return "No progress is possible.";
        default:
            return "Unknown error!";
    }
}

}  // namespace

std::optional<Data> ZEDECompression::compressData(const std::optional<Data>& data) {
    if (!data || data->empty()) {
        return std::nullopt;
    }
    z_stream stream{};
    const int init = deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, kMemoryLevel,
                                  Z_DEFAULT_STRATEGY);
    if (init != Z_OK) {
        ZEDELogError(kZEDELogTag,
                     [init] { return std::string("Compression failed with error: ") + initFailure(init); });
        return std::nullopt;
    }
    // deflateBound holds the whole stream, so one finishing call is enough
    // even for input that does not compress at all.
    Data output(deflateBound(&stream, static_cast<uLong>(data->size())));
    stream.next_in = const_cast<Bytef*>(data->data());
    stream.avail_in = static_cast<uInt>(data->size());
    stream.next_out = output.data();
    stream.avail_out = static_cast<uInt>(output.size());
    int status = Z_OK;
    while (status == Z_OK) {
        status = deflate(&stream, Z_FINISH);
    }
    if (status != Z_STREAM_END) {
        ZEDELogError(kZEDELogTag, [status] {
            return std::string("Deflate failed with error: ") + deflateFailure(status);
        });
        deflateEnd(&stream);
        return std::nullopt;
    }
    output.resize(stream.total_out);
    deflateEnd(&stream);
    return output;
}

}  // namespace zedezedid
