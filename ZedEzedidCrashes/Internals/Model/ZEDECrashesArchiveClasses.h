#pragma once

namespace zedezedid {

// Registers the crash models with the archive (ZEDEArchiveClassRegistry) so
// stored crash logs and wrapper exceptions can be read back. Idempotent and
// safe from any thread; the crash service calls it when it starts.
void ZEDERegisterCrashesArchiveClasses();

}  // namespace zedezedid
