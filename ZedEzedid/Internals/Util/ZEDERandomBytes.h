#pragma once

#include <cstddef>

namespace zedezedid {

// Fills `out` with `count` bytes of OpenSSL's random generator, taken from a
// block drawn for this thread: ids and initialization vectors are made for
// every log, and drawing each on its own cost more than using it. A forked
// child never hands out bytes its parent has handed out too. False when
// OpenSSL has no bytes to give.
bool ZEDETakeRandomBytes(unsigned char* out, std::size_t count);

}  // namespace zedezedid
