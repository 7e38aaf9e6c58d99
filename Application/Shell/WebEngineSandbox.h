#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <optional>

namespace scrivloom {

// The web engine's sandbox refuses to start for the root user, and the
// engine then ends the whole process, unsaved note and all, at the first
// command that needs it (Markdown Preview, Extract Text from HTML).

// The value QTWEBENGINE_CHROMIUM_FLAGS needs for the engine to start when
// the process runs as `effectiveUser`: `flags` with "--no-sandbox" added when
// that user is root, unless `flags` already holds it or `sandboxDisabled` (the
// engine's own QTWEBENGINE_DISABLE_SANDBOX is on). Nothing when no change is
// needed, and always nothing for any other user, whose sandbox stays on.
std::optional<QByteArray> webEngineFlagsForUser(uid_t effectiveUser, const QByteArray& flags,
                                                bool sandboxDisabled);

// Sets QTWEBENGINE_CHROMIUM_FLAGS as webEngineFlagsForUser() answers for this
// process. Called first thing at start: before any thread exists (setting the
// environment is not safe beside threads) and before the engine reads it.
void letWebEngineStartForUser();

}  // namespace scrivloom
