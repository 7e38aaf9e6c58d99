/*
 * Checks how the debugger probe reads the tracer id from a process status text, and that the test
 * process itself reports no tracer, both through the probe and through the client.
 */
#include <gtest/gtest.h>

#include "ZedEzedid/ZEDEDebugger.h"
#include "ZedEzedid/ZEDEZedEzedid.h"

namespace zedetest {
namespace {

using zedezedid::ZEDEDebugger;

TEST(ZEDEDebugger, ReadsTheTracerOfAStatusText) {
    struct Case {
        const char* status;
        std::optional<bool> attached;
    };
    // A nonzero TracerPid means attached and zero means not attached. A missing line, a
    // non-numeric value, a key with a prefix or an empty text give no answer. A space works as a
    // separator as well as a tab.
    const Case rows[] = {
        {"Name:\tscrivloom\nTracerPid:\t0\nUid:\t0\n", false},
        {"Name:\tscrivloom\nTracerPid:\t4711\nUid:\t0\n", true},
        {"TracerPid: 12", true},
        {"Name:\tscrivloom\nUid:\t0\n", std::nullopt},
        {"TracerPid:\tnone\n", std::nullopt},
        {"XTracerPid:\t5\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ZEDEDebugger::tracerIsAttached(row.status), row.attached) << row.status;
    }
}

TEST(ZEDEDebugger, ThisTestRunsUntraced) {
    // ctest starts the program without a tracer.
    EXPECT_FALSE(ZEDEDebugger::isTracedProcess());
    EXPECT_FALSE(zedezedid::ZEDEZedEzedid::isDebuggerAttached());
}

}  // namespace
}  // namespace zedetest
