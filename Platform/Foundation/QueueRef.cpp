/*
 * Picks a weak or plain hold on the queue, which post then tries in that order.
 */
#include "Platform/Foundation/QueueRef.h"

#include "Platform/Foundation/SerialQueue.h"

namespace platform::detail {

QueueRef QueueRef::to(Queue& queue) {
    QueueRef ref;
    if (auto* serial = dynamic_cast<SerialQueue*>(&queue)) {
        ref.owned_ = serial->weak_from_this();
    }
    // A serial queue not owned by any shared_ptr gives an expired weak pointer, so it is held by
    // plain pointer instead.
    if (ref.owned_.expired()) {
        ref.owned_.reset();
        ref.unowned_ = &queue;
    }
    return ref;
}

bool QueueRef::post(Work work) const {
    if (unowned_ != nullptr) {
        unowned_->async(std::move(work));
        return true;
    }
    if (auto queue = owned_.lock()) {
        queue->async(std::move(work));
        return true;
    }
    return false;
}

}  // namespace platform::detail
