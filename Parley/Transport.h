#pragma once

#include <atomic>
#include <memory>

#include "Parley/Error.h"
#include "Parley/URLSession.h"
#include "Platform/Foundation/Http.h"

namespace parley::detail {

// The Http request that carries `request`; `cancel` stops it.
platform::Http::Request httpRequest(const URLRequest& request, std::shared_ptr<std::atomic<bool>> cancel);

// The transport error for a transfer that failed.
TransportError transportError(const platform::Http::Response& response);

}  // namespace parley::detail
