#include "ZedEzedid/Internals/Util/ZEDERandomBytes.h"

#include <openssl/rand.h>
#include <pthread.h>

#include <array>
#include <atomic>
#include <cstring>

namespace zedezedid {
namespace {

// Counts the forks of this process, so that a child never hands out bytes
// its parent has handed out too.
std::atomic<unsigned> forkGeneration{0};

}  // namespace

bool ZEDETakeRandomBytes(unsigned char* out, std::size_t count) {
    static const bool watchingForks = pthread_atfork(nullptr, nullptr, [] { ++forkGeneration; }) == 0;
    struct Block {
        std::array<unsigned char, 4096> bytes{};
        std::size_t used = bytes.size();
        unsigned generation = 0;
    };
    thread_local Block block;
    if (count > block.bytes.size()) {
        return RAND_bytes(out, static_cast<int>(count)) == 1;
    }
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

}  // namespace zedezedid
