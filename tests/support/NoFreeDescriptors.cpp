#include "tests/support/NoFreeDescriptors.h"

namespace support {

NoFreeDescriptors::NoFreeDescriptors() {
    if (::getrlimit(RLIMIT_NOFILE, &saved_) != 0) {
        return;
    }
    // A new descriptor takes the lowest free number; with a limit of none,
    // every number is past it.
    const rlimit none{0, saved_.rlim_max};
    inForce_ = ::setrlimit(RLIMIT_NOFILE, &none) == 0;
}

NoFreeDescriptors::~NoFreeDescriptors() {
    if (inForce_) {
        ::setrlimit(RLIMIT_NOFILE, &saved_);
    }
}

}  // namespace support
