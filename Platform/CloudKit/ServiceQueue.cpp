#include "Platform/CloudKit/ServiceQueue.h"

#include <memory>

namespace platform::cloudkit {

Queue& serviceQueue() {
    // Never destroyed: work posted during the process's exit must not meet a
    // queue that is already gone.
    static auto* const queue =
        new std::shared_ptr<Queue>(Dispatch::makeSerialQueue("org.scrivloom.cloudkit"));
    return **queue;
}

}  // namespace platform::cloudkit
