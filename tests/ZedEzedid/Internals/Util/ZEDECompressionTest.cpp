/*
 * Checks that compressData gives gzip streams that zlib itself inflates back to the input, that
 * one input always yields the same bytes whatever calls ran before it or run on other threads, and
 * that absent or empty input yields nullopt. The inflated helper decodes without the code under
 * test, so a round trip shows real gzip rather than agreement with itself.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ZedEzedid/Internals/Util/ZEDECompression.h"

namespace {

using zedezedid::Data;

// Window bits 31 is zlib's 15-bit window plus 16, which makes inflate expect a gzip header and
// trailer. Output is pulled in 64 KiB chunks, keeping only what each call wrote, until status
// leaves Z_OK; a truncated stream stops on another status, fails the check and returns the partial
// bytes.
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
    // The fixed seed gives the same noise on every run. Noise barely compresses while the run of
    // 'a' compresses heavily, so both cases are covered, and the 1 MiB size inflates across at
    // least 16 chunks.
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

TEST(ZEDECompression, AStreamDoesNotDependOnTheCallsBeforeItOrBesideIt) {
    // Calls reuse one deflate state; whatever ran before or runs at the same
    // time, an input always gives the same gzip bytes.
    std::vector<Data> inputs;
    for (int i = 0; i < 8; ++i) {
        const std::string text =
            "{\"logs\":[" + std::string(2000 + i * 997, static_cast<char>('a' + i)) + "]}";
        inputs.emplace_back(text.begin(), text.end());
    }
    std::vector<Data> alone;
    for (const auto& input : inputs) {
        alone.push_back(*zedezedid::ZEDECompression::compressData(input));
        EXPECT_EQ(inflated(alone.back()), input);
    }
    // Compressing the first input again after the other seven must match its first result, so
    // nothing carries over between calls.
    EXPECT_EQ(zedezedid::ZEDECompression::compressData(inputs.front()), alone.front());
    std::vector<std::vector<Data>> besides(4);
    std::vector<std::thread> threads;
    for (auto& results : besides) {
        threads.emplace_back([&inputs, &results] {
            for (int round = 0; round < 25; ++round) {
                for (const auto& input : inputs) {
                    results.push_back(*zedezedid::ZEDECompression::compressData(input));
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (const auto& results : besides) {
        // Each thread appends its results in input order, so result i must equal alone[i % 8]; 25
        // rounds of 8 inputs make 200 per thread.
        ASSERT_EQ(results.size(), 25 * inputs.size());
        for (std::size_t i = 0; i < results.size(); ++i) {
            EXPECT_EQ(results[i], alone[i % inputs.size()]) << i;
        }
    }
}

TEST(ZEDECompression, NothingToCompressGivesNothing) {
    EXPECT_EQ(zedezedid::ZEDECompression::compressData(std::nullopt), std::nullopt);
    EXPECT_EQ(zedezedid::ZEDECompression::compressData(Data()), std::nullopt);
}

}  // namespace
