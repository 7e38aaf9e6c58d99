#pragma once

#include <functional>
#include <memory>

namespace zedezedid {

// A watch that tells the crash service, on the main queue, each time the
// system runs short of memory, until cancelled.
class ZEDEMemoryWarningSource {
public:
    virtual ~ZEDEMemoryWarningSource() = default;
    // Once it returns, no more warnings arrive.
    virtual void cancel() = 0;
};

// Starts a watch that runs `onWarning` on the main queue after each warning;
// null when none can be started.
using ZEDEMemoryWarningSourceFactory =
    std::function<std::unique_ptr<ZEDEMemoryWarningSource>(std::function<void()> onWarning)>;

}  // namespace zedezedid
