#pragma once

namespace zedezedid {

// Registers the event, page and start-session logs and the event properties
// with the archive (ZEDEArchiveClassRegistry) so stored logs can be read back.
// Idempotent and safe from any thread; the analytics service calls it when
// it starts.
void ZEDERegisterAnalyticsArchiveClasses();

}  // namespace zedezedid
