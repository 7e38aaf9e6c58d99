#pragma once

#include <cstdint>

namespace support {

// Starts the kernel's count of this process's peak resident memory afresh
// (/proc/self/clear_refs); false when the kernel does not allow it.
bool resetPeakMemory();

// The peak resident memory since the last reset, in bytes ("VmHWM:" of
// /proc/self/status); 0 when it cannot be read. Memory the process already
// held at the reset counts, so a test compares two readings: what a call
// built shows as the growth between them, however long the call took.
std::uint64_t peakMemory();

}  // namespace support
