#pragma once

#include <cstdint>

namespace platform {

// ----- The memory of this process, for limits on what a script may take

// The memory this process holds now, in bytes: its resident pages and those
// swapped out, so a script that pushes the rest of the system into swap is
// still measured in full. 0 when the kernel does not say (no /proc).
// Cheap enough to ask several times a second; any thread.
std::uint64_t processMemoryInUse();

// The most memory this process can get, in bytes: the machine's physical
// memory, or its control group's limit when that is lower (a container, a
// session slice with a memory cap). Any thread.
std::uint64_t memoryAvailableToProcess();

}  // namespace platform
