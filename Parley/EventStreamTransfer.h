#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "Parley/Error.h"
#include "Parley/URLSession.h"

namespace parley::detail {

// Runs one streamed request on the calling thread and hands on its events as
// they arrive (see EventSplitter). An answer with a status outside 2xx is no
// stream: its body is kept and read as the service's error object, which (or
// else HttpStatusError) becomes the outcome.
struct EventStreamCallbacks {
    std::function<void(std::string_view event)> onEvent;
    std::function<void()> onUnreadable;
};

// The outcome: nothing when the request ended well, else its error.
std::optional<Error> runEventStream(const URLRequest& request,
                                    const std::shared_ptr<std::atomic<bool>>& cancel,
                                    const EventStreamCallbacks& callbacks);

}  // namespace parley::detail
