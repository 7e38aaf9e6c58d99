#pragma once

namespace platform {

// Gives the pages the allocator holds free back to the system, wherever they
// lie in its heaps. The allocator gives back on its own only the free end of
// a heap: many small blocks freed among blocks still in use (the layouts of
// a long note's lines) would stay resident until the heap's end is freed.
// Takes a few tens of milliseconds on a heap of hundreds of megabytes, and
// holds up meanwhile the allocations of any thread in the heap it is at: call
// it once after letting go of much, off the main thread. Any thread; never
// fails (an allocator without the call gives nothing back).
void returnFreedMemory();

}  // namespace platform
