/*
 * Checks how escaped exceptions are reported during event dispatch. By default the report is
 * logged with the exception's type name and message, and the caller carries on. Once a handler is
 * installed, it is called while the escaped exception is still the one being handled. Each set
 * call returns the handler it replaces, and passing nullptr brings back logging.
 */
#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/Foundation/EventDispatchException.h"
#include "tests/support/CapturingLogSink.h"

namespace {

// A type of the test's own, so the log shows a name inside the anonymous namespace rather than a
// standard one.
struct DiskFull : std::runtime_error {
    DiskFull() : std::runtime_error("no space left") {}
};

std::vector<std::string> received;

// Records what it was handed, and whether that was the exception being
// handled when it was called.
void record(const std::exception& exception) {
    // Rethrowing the current exception and catching it by reference yields that very object.
    // Comparing addresses therefore shows whether `exception` is the one in flight. A non-std
    // exception falls to the empty catch and leaves this false.
    bool current = false;
    try {
        std::rethrow_exception(std::current_exception());
    } catch (const std::exception& handled) {
        current = &handled == &exception;
    } catch (...) {
    }
    received.push_back(std::string(exception.what()) + (current ? " (current)" : ""));
}

// The template keeps the static type, so the thrown copy is a runtime_error, out_of_range or
// DiskFull, not a plain std::exception.
template <typename Exception>
void throwAndReport(const Exception& exception) {
    try {
        throw exception;
    } catch (const std::exception& escaped) {
        // Reported from inside the catch, so the exception is still current.
        platform::reportEventDispatchException(escaped);
    }
}

TEST(EventDispatchException, ByDefaultTheExceptionIsLoggedWithItsTypeAndTheCallerGoesOn) {
    support::CapturingLogSink log;
    throwAndReport(std::runtime_error("boom"));
    throwAndReport(std::out_of_range("index 7"));
    throwAndReport(DiskFull());
    EXPECT_EQ(log.texts(),
              (std::vector<std::string>{
                  "An exception escaped the handling of an event: std::runtime_error: boom",
                  "An exception escaped the handling of an event: std::out_of_range: index 7",
                  "An exception escaped the handling of an event: (anonymous namespace)::DiskFull: "
                  "no space left",
              }));
}

TEST(EventDispatchException, AnInstalledHandlerTakesTheExceptionBeingHandled) {
    support::CapturingLogSink log;
    received.clear();
    // The first swap hands back the default handler, which logs.
    EXPECT_EQ(platform::setEventDispatchExceptionHandler(&record), &platform::logEventDispatchException);
    throwAndReport(std::runtime_error("boom"));
    // Passing nullptr restores logging, which the "logged" entry below confirms.
    EXPECT_EQ(platform::setEventDispatchExceptionHandler(nullptr), &record);
    throwAndReport(std::runtime_error("logged"));

    EXPECT_EQ(received, (std::vector<std::string>{"boom (current)"}));
    EXPECT_EQ(log.containing("logged").size(), 1u);
}

}  // namespace
