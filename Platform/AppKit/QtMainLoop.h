#pragma once

namespace platform {

// Makes the calling thread (the one that owns the QApplication) the main
// thread of Dispatch and lets Qt's event loop drain the main queue: work
// posted from any thread, and delayed work when it comes due. Call once, after
// the QApplication exists and before any work is posted.
void bindMainQueueToQt();

}  // namespace platform
