/*
 * Runs webEngineFlagsForUser over a table of cases, expecting " --no-sandbox" to be appended only
 * for user id 0 when the sandbox is not already disabled. It also expects the flags to be trimmed
 * at both ends while inner spacing is kept, and std::nullopt whenever nothing is to change.
 */
#include <gtest/gtest.h>

#include "Application/Shell/WebEngineSandbox.h"

namespace {

TEST(WebEngineSandbox, OnlyRootGetsTheSandboxTurnedOffAndOnlyWhenNothingTurnedItOffYet) {
    const struct {
        uid_t user;
        const char* flags;
        bool sandboxDisabled;
        std::optional<QByteArray> expected;
    } rows[] = {
        {0, "", false, "--no-sandbox"},
        {0, "  ", false, "--no-sandbox"},
        {0, "--disable-gpu", false, "--disable-gpu --no-sandbox"},
        {0, " --disable-gpu  --lang=de ", false, "--disable-gpu  --lang=de --no-sandbox"},
        {0, "--no-sandbox", false, std::nullopt},
        {0, "--disable-gpu\t--no-sandbox", false, std::nullopt},
        {0, "--no-sandboxing", false, "--no-sandboxing --no-sandbox"},
        {0, "", true, std::nullopt},
        {0, "--disable-gpu", true, std::nullopt},
        {1000, "", false, std::nullopt},
        {1000, "--disable-gpu", false, std::nullopt},
        {1, "", false, std::nullopt},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(scrivloom::webEngineFlagsForUser(row.user, row.flags, row.sandboxDisabled), row.expected)
            << "user " << row.user << ", flags \"" << row.flags << "\", disabled " << row.sandboxDisabled;
    }
}

}  // namespace
