/*
 * Repeats a fresh-process part `runs` times. Each process starts a reading thread, waits for one
 * successful read, then exits while that thread keeps reading. The result describes the first run
 * that did not end with status 0.
 */
#include "tests/support/ExitWhileReading.h"

#include <atomic>
#include <cstdlib>
#include <thread>

#include "tests/support/FreshProcess.h"

namespace support {

std::string exitWhileReading(const std::function<bool()>& read, int runs) {
    const FreshProcess exiting([&read](const PartInput&) {
        std::atomic<bool> reading{false};
        std::thread([&reading, &read] {
            for (;;) {
                if (read()) {
                    reading = true;
                }
            }
        }).detach();
        while (!reading) {
            std::this_thread::yield();
        }
        std::exit(0);
    });
    for (int run = 0; run < runs; ++run) {
        const ChildEnd end = exiting.run();
        if (!end.exitedWith(0)) {
            return "run " + std::to_string(run) + " " + end.describe();
        }
    }
    return {};
}

}  // namespace support
