#pragma once

#include "Platform/Foundation/Dispatch.h"

namespace platform::detail {

// Runs `work` on `queue` and returns once it has run. From inside the queue
// itself it runs inline, because waiting there would wait for itself.
void syncOnQueue(Queue& queue, Work work);

}  // namespace platform::detail
