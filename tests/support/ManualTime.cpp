/*
 * Installs a manual dispatch clock, restoring the previous one on destruction.
 */
#include "tests/support/ManualTime.h"

#include "Platform/Foundation/Dispatch.h"

namespace support {

// Relies on clock_ being declared before previous_.
ManualTime::ManualTime()
    : clock_(std::make_shared<platform::ManualClock>()), previous_(platform::Dispatch::setClock(clock_)) {}

ManualTime::~ManualTime() {
    platform::Dispatch::setClock(previous_);
}

}  // namespace support
