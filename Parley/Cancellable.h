#pragma once

namespace parley {

// A running request that its starter may stop.
class Cancellable {
public:
    virtual ~Cancellable() = default;
    // Stops the request; it then completes with a cancelled transport error.
    // Calling it again, or after the end, does nothing.
    virtual void cancel() = 0;
};

}  // namespace parley
