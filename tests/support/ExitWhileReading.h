#pragma once

#include <functional>
#include <string>

namespace support {

// Starts `runs` fresh processes of the test program, one after another (a
// part of the calling test, see FreshProcess.h: the test's code before the
// call runs in each of them too); each calls `read` over and over on a
// thread of its own and, once a call answered true, ends with std::exit(0)
// while the thread still reads: what a quit does to work still running on a
// background thread. Answers nothing ("") when every process exited with
// status 0, or how the first that did not ended ("run 3 ended by signal
// 11"). A table the exit takes apart under the reading thread shows as such
// an end.
std::string exitWhileReading(const std::function<bool()>& read, int runs);

}  // namespace support
