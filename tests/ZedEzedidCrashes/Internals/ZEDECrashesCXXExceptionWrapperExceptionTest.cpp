/*
 * Tests the exception wrapper built from a ZEDECXXExceptionInfo record: name() demangles the
 * record's type name, reason() gives its message and callStackReturnAddresses() copies its frames,
 * and the object can be thrown and caught as platform::UncaughtException.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <typeinfo>
#include <vector>

#include "ZedEzedidCrashes/Internals/ZEDECrashesCXXExceptionWrapperException.h"

namespace {

using zedezedid::ZEDECrashesCXXExceptionWrapperException;
using zedezedid::ZEDECXXExceptionInfo;

TEST(ZEDECrashesCXXExceptionWrapperException, NamesTheDemangledType) {
    struct Row {
        const char* typeName;
        const char* name;
    };
    // Strings that are not mangled names come back unchanged, and an empty or null type name gives
    // an empty name.
    const Row rows[] = {
        {"St13runtime_error", "std::runtime_error"},
        {"i", "int"},
        {"N9scrivloom12CommandErrorE", "scrivloom::CommandError"},
        {typeid(std::out_of_range).name(), "std::out_of_range"},
        {"not a mangled name", "not a mangled name"},
        {"", ""},
        {nullptr, ""},
    };
    for (const Row& row : rows) {
        ZEDECXXExceptionInfo info;
        info.typeName = row.typeName;
        // The wrapper keeps a pointer to the record, as info() shows, so the record must outlive
        // it.
        ZEDECrashesCXXExceptionWrapperException exception(&info);
        EXPECT_EQ(exception.name(), row.name) << (row.typeName ? row.typeName : "(null)");
    }
}

TEST(ZEDECrashesCXXExceptionWrapperException, ReasonAndStackComeFromTheRecord) {
    const uintptr_t frames[] = {0x401000, 0x402000, 0x403000};
    int object = 0;
    // Fields in order: thrown object, mangled type name, message, frame count and frame array; the
    // count decides how many frames are copied.
    ZEDECXXExceptionInfo info{&object, "St11logic_error", "bad state", 3, frames};
    ZEDECrashesCXXExceptionWrapperException exception(&info);
    EXPECT_EQ(exception.reason(), "bad state");
    EXPECT_EQ(exception.callStackReturnAddresses(), (std::vector<uint64_t>{0x401000, 0x402000, 0x403000}));
    EXPECT_EQ(exception.info(), &info);
    EXPECT_EQ(exception.info()->exceptionObject, &object);

    ZEDECXXExceptionInfo bare;
    // A default record gives an empty name, reason and stack rather than failing.
    ZEDECrashesCXXExceptionWrapperException empty(&bare);
    EXPECT_EQ(empty.name(), "");
    EXPECT_EQ(empty.reason(), "");
    EXPECT_TRUE(empty.callStackReturnAddresses().empty());

    // Caught as the platform's uncaught exception, as the handler slot sees it.
    try {
        throw ZEDECrashesCXXExceptionWrapperException(&info);
    } catch (const platform::UncaughtException& caught) {
        EXPECT_EQ(caught.name(), "std::logic_error");
        EXPECT_STREQ(caught.what(), "bad state");
    }
}

}  // namespace
