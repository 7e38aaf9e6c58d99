#include "Application/Shell/WebEngineSandbox.h"

#include <unistd.h>

#include <QList>

namespace scrivloom {

namespace {

constexpr char kFlagsVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";
constexpr char kDisableSandboxVariable[] = "QTWEBENGINE_DISABLE_SANDBOX";
constexpr char kNoSandbox[] = "--no-sandbox";

}  // namespace

std::optional<QByteArray> webEngineFlagsForUser(uid_t effectiveUser, const QByteArray& flags,
                                                bool sandboxDisabled) {
    if (effectiveUser != 0 || sandboxDisabled || flags.simplified().split(' ').contains(kNoSandbox)) {
        return std::nullopt;
    }
    // The user's own flags stay as they were written.
    const QByteArray given = flags.trimmed();
    return given.isEmpty() ? QByteArray(kNoSandbox) : given + ' ' + kNoSandbox;
}

void letWebEngineStartForUser() {
    // Only a number other than 0 surely turns the sandbox off; with any other
    // value the flag is added as well, and being off twice does no harm.
    const bool disabled = qEnvironmentVariableIntValue(kDisableSandboxVariable) != 0;
    if (const auto flags = webEngineFlagsForUser(::geteuid(), qgetenv(kFlagsVariable), disabled)) {
        qputenv(kFlagsVariable, *flags);
    }
}

}  // namespace scrivloom
