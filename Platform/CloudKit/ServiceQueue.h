#pragma once

#include "Platform/Foundation/Dispatch.h"

namespace platform::cloudkit {

// The record store's own serial queue: every completion and change
// notification of this library runs on it, never on the caller's thread.
// Made on first use and kept until the process ends.
Queue& serviceQueue();

}  // namespace platform::cloudkit
