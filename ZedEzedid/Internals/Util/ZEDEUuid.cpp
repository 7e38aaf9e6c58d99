#include "ZedEzedid/Internals/Util/ZEDEUuid.h"

#include <openssl/rand.h>
#include <pthread.h>

#include <array>
#include <atomic>
#include <cctype>
#include <cstring>
#include <random>

namespace zedezedid {
namespace {

// Counts the forks of this process, so that a child never hands out bytes
// its parent has handed out too.
std::atomic<unsigned> forkGeneration{0};

// Fills `out` from a block of OpenSSL's random bytes kept for this thread:
// every log takes an id, and drawing each id on its own cost more than the
// rest of enqueueing the log. False when OpenSSL has no bytes to give.
bool takeRandomBytes(unsigned char* out, std::size_t count) {
    static const bool watchingForks = pthread_atfork(nullptr, nullptr, [] { ++forkGeneration; }) == 0;
    struct Block {
        std::array<unsigned char, 4096> bytes{};
        std::size_t used = bytes.size();
        unsigned generation = 0;
    };
    thread_local Block block;
    const unsigned generation = forkGeneration.load();
    if (!watchingForks || block.used + count > block.bytes.size() || block.generation != generation) {
        if (RAND_bytes(block.bytes.data(), static_cast<int>(block.bytes.size())) != 1) {
            block.used = block.bytes.size();
            return false;
        }
        block.used = 0;
        block.generation = generation;
    }
    std::memcpy(out, block.bytes.data() + block.used, count);
    // Bytes handed out are not kept.
    std::memset(block.bytes.data() + block.used, 0, count);
    block.used += count;
    return true;
}

}  // namespace

std::string ZEDEMakeUuidString() {
    std::array<unsigned char, 16> bytes{};
    if (!takeRandomBytes(bytes.data(), bytes.size())) {
        // The system's entropy source stands in when OpenSSL has none.
        std::random_device device;
        for (auto& byte : bytes) {
            byte = static_cast<unsigned char>(device());
        }
    }
    return ZEDEUuidStringFromBytes(bytes, 4);
}

std::string ZEDEUuidStringFromBytes(std::array<unsigned char, 16> bytes, unsigned version) {
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | (version << 4));
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Written into its final size at once: every log takes an id or two.
    std::string text(36, '-');
    std::size_t at = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            ++at;
        }
        text[at++] = kHex[bytes[i] >> 4];
        text[at++] = kHex[bytes[i] & 0xF];
    }
    return text;
}

bool ZEDEIsUuidString(const std::string& text) {
    if (text.size() != 36) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace zedezedid
