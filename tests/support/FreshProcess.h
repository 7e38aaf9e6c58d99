#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace support {

// What a part is handed in the fresh process that plays it.
class PartInput {
public:
    PartInput(std::vector<std::string> words, int channel) : words_(std::move(words)), channel_(channel) {}

    // The words the parent passed to start() or run().
    const std::vector<std::string>& words() const { return words_; }
    // Writes `bytes` to the channel that the parent reads
    // (ChildProcess::read); false when they could not all be written.
    bool tell(std::string_view bytes) const;
    // The channel's descriptor, for a part that writes from where this
    // object is out of reach (a callback, a signal handler).
    int channel() const { return channel_; }

private:
    std::vector<std::string> words_;
    int channel_;
};

// A part of the running test played by a fresh process of the test program:
// how a test runs code in a child of its own. A copy made by fork() would
// inherit whatever lock the test program's other threads held at that
// instant and could wait on it for ever; a fresh process starts clean.
//
// The fresh process is this program again (/proc/self/exe), told to run the
// current test alone. Its main() and the test's fixture run as usual, then
// the test's body up to the construction of this part, which there runs
// `part` instead of going on, and ends the process: with status 0 when the
// part returned, 1 when it recorded a failure or threw, 2 when the test
// ended without reaching it. A part may end the process itself (exit,
// signal), which is often what a test looks at.
//
// So the code of the test before the part's construction runs again in the
// fresh process: construct the part first, or after work that the parent can
// stand to see done twice. Whatever the fresh process cannot make again the
// same (the test's temporary folders) reaches it as words. It shares the
// parent's isolated user folders (UserFolders.h) and finds its channel at
// kChannelDescriptor; its standard output and error are the parent's. It
// leaves no core file, and its temporary folder (TMPDIR, where TempDir makes
// folders) is one of its own, removed after its end.
//
// A test may hold several parts; each plays in its own fresh processes.
// Only the thread running the test uses them.
class FreshProcess {
public:
    using Part = std::function<void(const PartInput&)>;

    explicit FreshProcess(const Part& part);

    // Starts a fresh process that plays the part with `words`.
    ChildProcess start(const std::vector<std::string>& words = {}) const;
    // Starts one and waits for its end.
    ChildEnd run(const std::vector<std::string>& words = {}) const;

private:
    std::string test_;
    int index_ = 0;
};

// True in a process started to play a part: one that must use the user
// folders it inherited instead of making its own.
bool playsAPart();

}  // namespace support
