#pragma once

#include <cstddef>
#include <functional>

namespace support {

// Runs `work` on a thread of its own whose stack holds `bytes`, and waits for
// it: code that reads outside input must not need more stack than a worker
// thread may have. Overrunning the stack ends the process (SIGSEGV).
void runOnStackOf(std::size_t bytes, const std::function<void()>& work);

}  // namespace support
