#pragma once

#include <cstdint>
#include <string>

namespace zedezedid {

// The log sequence of one instrumentation key in this process: an epoch (a
// UUID text made at first use) and the number of the last log in it.
struct ZEDECSEpochAndSeq {
    explicit ZEDECSEpochAndSeq(std::string epoch) : epoch(std::move(epoch)) {}

    std::string epoch;
    std::uint64_t seq = 0;
};

}  // namespace zedezedid
