#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

#include "ZedEzedid/Internals/Util/ZEDECompression.h"

namespace {

using zedezedid::Data;

Data inflated(const Data& gzip) {
    z_stream stream{};
    EXPECT_EQ(inflateInit2(&stream, 31), Z_OK);
    Data output;
    unsigned char chunk[65536];
    stream.next_in = const_cast<Bytef*>(gzip.data());
    stream.avail_in = static_cast<uInt>(gzip.size());
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = chunk;
        stream.avail_out = sizeof chunk;
        status = inflate(&stream, Z_NO_FLUSH);
        output.insert(output.end(), chunk, chunk + (sizeof chunk - stream.avail_out));
    }
    EXPECT_EQ(status, Z_STREAM_END);
    inflateEnd(&stream);
    return output;
}

TEST(ZEDECompression, RandomAndRepetitiveBytesRoundTripThroughGzip) {
    std::mt19937 random(11);
    for (const std::size_t size :
         {std::size_t{1}, std::size_t{1399}, std::size_t{1400}, std::size_t{1} << 20}) {
        Data noise(size);
        for (auto& byte : noise) {
            byte = static_cast<std::uint8_t>(random());
        }
        const Data text(size, 'a');
        for (const auto& input : {noise, text}) {
            const auto gzip = zedezedid::ZEDECompression::compressData(input);
            ASSERT_TRUE(gzip) << size;
            EXPECT_EQ((*gzip)[0], 0x1f);
            EXPECT_EQ((*gzip)[1], 0x8b);
            EXPECT_EQ(inflated(*gzip), input) << size;
        }
    }
}

TEST(ZEDECompression, NothingToCompressGivesNothing) {
    EXPECT_EQ(zedezedid::ZEDECompression::compressData(std::nullopt), std::nullopt);
    EXPECT_EQ(zedezedid::ZEDECompression::compressData(Data()), std::nullopt);
}

}  // namespace
