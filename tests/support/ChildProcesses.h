#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string_view>

namespace support {

// Processes other programs started, as /proc shows them: for tests of what
// becomes of a helper program when the one that started it ends.

// A running child of `parent` whose program's path ends with "/" and
// `program`, once there is one that has taken at least `worked` of
// processor time (0: any); nothing when none came within `patience`.
std::optional<pid_t> runningChild(pid_t parent, std::string_view program, std::chrono::milliseconds worked,
                                  std::chrono::milliseconds patience);

// Whether the process `pid` ends within `patience`: it is gone, or it ended
// and waits for whoever adopted it to reap it.
bool endsWithin(pid_t pid, std::chrono::milliseconds patience);

}  // namespace support
