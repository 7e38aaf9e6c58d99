/*
 * Checks UncaughtException as a value carrying a name, a reason and return addresses, and checks
 * the static capture of the current call stack. Also checks the process-wide slot that holds one
 * handler function: the tests set it, read it, call it and read it from another thread, then leave
 * it empty for whatever runs next.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Platform/Foundation/UncaughtException.h"

namespace {

using platform::UncaughtException;

std::string lastSeen;

void recordName(const UncaughtException& exception) {
    // The handler writes this, so the test can see it was called with the exception passed to it.
    lastSeen = exception.name() + ": " + exception.reason();
}
void other(const UncaughtException&) {}

TEST(UncaughtException, CarriesNameReasonAndAddresses) {
    UncaughtException exception("std::runtime_error", "disk full", {0x10, 0x20});
    EXPECT_EQ(exception.name(), "std::runtime_error");
    EXPECT_EQ(exception.reason(), "disk full");
    // what() gives the reason alone, without the name.
    EXPECT_STREQ(exception.what(), "disk full");
    EXPECT_EQ(exception.callStackReturnAddresses(), (std::vector<uint64_t>{0x10, 0x20}));
    // An exception built without an address list carries none.
    EXPECT_TRUE(UncaughtException("n", "r").callStackReturnAddresses().empty());
}

// The helper's own return address is the second entry: the first is the
// point inside the helper that the capture returns to.
[[gnu::noinline]] std::pair<std::vector<uint64_t>, uint64_t> captureWithReturnAddress() {
    std::vector<uint64_t> addresses = UncaughtException::currentCallStackReturnAddresses();
    // noinline keeps this helper a frame of its own, so its return address is a real point in the
    // caller.
    return {addresses, reinterpret_cast<uint64_t>(__builtin_return_address(0))};
}

TEST(UncaughtException, CurrentCallStackStartsAtTheCaller) {
    auto [addresses, returnAddress] = captureWithReturnAddress();
    ASSERT_GE(addresses.size(), 2u);
    // Entry 1 matching the helper's return address shows that entry 0 lies in the helper and that
    // the list goes on into its callers.
    EXPECT_EQ(addresses[1], returnAddress);
}

TEST(UncaughtExceptionHandler, SlotHoldsOneHandlerForTheProcess) {
    // Cleared first, so the checks do not depend on what earlier tests left in the slot.
    platform::setUncaughtExceptionHandler(nullptr);
    EXPECT_EQ(platform::uncaughtExceptionHandler(), nullptr);
    platform::setUncaughtExceptionHandler(&recordName);
    ASSERT_EQ(platform::uncaughtExceptionHandler(), &recordName);
    platform::uncaughtExceptionHandler()(UncaughtException("std::logic_error", "bad state"));
    EXPECT_EQ(lastSeen, "std::logic_error: bad state");

    // Seen from another thread too.
    std::atomic<platform::UncaughtExceptionHandler> seen{nullptr};
    // Atomic because the reader thread writes it; join makes the value visible before the check.
    std::thread reader([&] { seen = platform::uncaughtExceptionHandler(); });
    reader.join();
    EXPECT_EQ(seen.load(), &recordName);

    platform::setUncaughtExceptionHandler(&other);
    EXPECT_EQ(platform::uncaughtExceptionHandler(), &other);
    // Leaves the slot empty for later tests.
    platform::setUncaughtExceptionHandler(nullptr);
}

}  // namespace
