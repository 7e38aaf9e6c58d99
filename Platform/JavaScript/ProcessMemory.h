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

// The most memory this process has held resident at any one time since it
// started, or since restartPeakResidentMemory(), in bytes ("VmHWM"); 0 when
// the kernel does not say. Any thread.
std::uint64_t peakResidentMemory();

// Starts that peak afresh from what is resident now. False when the kernel
// does not allow it; the peak then goes on from the start.
bool restartPeakResidentMemory();

// Whether this process's address space can still grow by `bytes`: a
// mapping of that size, which holds no memory, is asked for and given back
// at once. Any thread.
bool addressSpaceHasRoom(std::uint64_t bytes);

// Lets this process's address space grow by at most `bytes` over what it
// maps now: the kernel then refuses any mapping past that, however it is
// asked for, so the memory the process can come to hold is bounded by what
// it maps now and `bytes`, at any speed. Never undone, and it holds for
// every thread: only for a process that exists for one piece of work. The
// bound is left to memory: threads started after it share the C library's
// allocation arenas there are instead of reserving 64 MB of it each. False
// when the kernel does not say what is mapped or refuses the bound.
bool boundAddressSpaceGrowth(std::uint64_t bytes);

}  // namespace platform
