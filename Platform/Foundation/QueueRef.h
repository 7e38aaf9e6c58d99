#pragma once

#include <memory>

#include "Platform/Foundation/Dispatch.h"

namespace platform::detail {

// Where a delayed item or a timer's handler goes once it is due. Serial queues
// are held weakly, so a queue destroyed before its delayed work comes due simply
// drops that work. The main and global queues live until the process exits; a
// queue of any other kind is referred to directly and must outlive its delayed work.
class QueueRef {
public:
    static QueueRef to(Queue& queue);

    // Hands `work` to the queue; false when the queue no longer exists.
    bool post(Work work) const;

private:
    std::weak_ptr<Queue> owned_;
    Queue* unowned_ = nullptr;
};

}  // namespace platform::detail
