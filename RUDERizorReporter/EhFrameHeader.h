#pragma once

#include <cstdint>

#include "RUDERizorReporter/AsyncTask.h"

namespace ruderizor {

// What .eh_frame_hdr says: where .eh_frame starts and, when the linker wrote
// one in the usual encoding (4-byte signed offsets from the header), the
// sorted table of {initial location, FDE address} pairs.
struct ruderizor_eh_frame_hdr_info {
    uint64_t eh_frame;
    // 0 with a count of 0 when there is no table we can search.
    uint64_t table;
    uint64_t count;
};

// Reads the header at `address` (`size` bytes) through checked reads.
// RUDERIZOR_EINVALID_DATA for a version other than 1 or an encoding we do not
// read. Async-signal-safe.
ruderizor_error_t ruderizor_eh_frame_hdr_read(ruderizor_task_t task, uint64_t address, uint64_t size,
                                              ruderizor_eh_frame_hdr_info* info);

// Binary search of the table for the last entry whose initial location is not
// above `pc`: its FDE's address, or RUDERIZOR_ENOTFOUND when `pc` lies below
// every entry. The caller checks the FDE's range. Async-signal-safe.
ruderizor_error_t ruderizor_eh_frame_hdr_search(ruderizor_task_t task, uint64_t hdr_address,
                                                const ruderizor_eh_frame_hdr_info* info, uint64_t pc,
                                                uint64_t* fde_address);

}  // namespace ruderizor
