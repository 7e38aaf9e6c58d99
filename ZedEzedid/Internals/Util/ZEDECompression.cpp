#include "ZedEzedid/Internals/Util/ZEDECompression.h"

#include <zlib.h>

#include <memory>
#include <mutex>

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

struct StreamEnd {
    void operator()(z_stream* stream) const {
        deflateEnd(stream);
        delete stream;
    }
};
using Stream = std::unique_ptr<z_stream, StreamEnd>;

// One set-up deflate state (about 256 KiB of tables) waits here for the next
// call, so that uploads one after another do not each allocate, clear and
// free it. Calls at the same time on other threads set up their own.
struct SpareStream {
    std::mutex mutex;
    Stream stream;
};

SpareStream& spare() {
    // Never destroyed: a thread may still compress while the program exits.
    static auto* const instance = new SpareStream;
    return *instance;
}

// A state ready for a new gzip stream; empty (with zlib's status) on failure.
Stream takeStream(int& status) {
    {
        std::lock_guard lock(spare().mutex);
        if (spare().stream) {
            Stream stream = std::move(spare().stream);
            status = deflateReset(stream.get());
            return status == Z_OK ? std::move(stream) : nullptr;
        }
    }
    auto* stream = new z_stream{};
    status = deflateInit2(stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, kMemoryLevel,
                          Z_DEFAULT_STRATEGY);
    if (status != Z_OK) {
        delete stream;
        return nullptr;
    }
    return Stream(stream);
}

void keepStream(Stream stream) {
    std::lock_guard lock(spare().mutex);
    if (!spare().stream) {
        spare().stream = std::move(stream);
    }
}

}  // namespace

std::optional<Data> ZEDECompression::compressData(const std::optional<Data>& data) {
    if (!data || data->empty()) {
        return std::nullopt;
    }
    int init = Z_OK;
    Stream owned = takeStream(init);
    if (!owned) {
        ZEDELogError(kZEDELogTag,
                     [init] { return std::string("Compression failed with error: ") + initFailure(init); });
        return std::nullopt;
    }
    z_stream& stream = *owned;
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
        return std::nullopt;
    }
    output.resize(stream.total_out);
    keepStream(std::move(owned));
    return output;
}

}  // namespace zedezedid
