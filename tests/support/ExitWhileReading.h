#pragma once

#include <functional>
#include <string>

namespace support {

// Forks `runs` children; each calls `read` over and over on a thread of its
// own and, once a call answered true, ends with std::exit(0) while the thread
// still reads: what a quit does to work still running on a background thread.
// Answers nothing ("") when every child exited with status 0, or how the
// first that did not ended ("run 3 ended by signal 11"). A table the exit
// takes apart under the reading thread shows as such an end.
std::string exitWhileReading(const std::function<bool()>& read, int runs);

}  // namespace support
