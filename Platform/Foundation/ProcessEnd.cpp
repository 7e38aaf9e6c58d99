#include "Platform/Foundation/ProcessEnd.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "Platform/Foundation/UserDefaults.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace platform {

void endProcess(int status) {
    UserDefaults::flushStandard();
    std::cout.flush();
    std::clog.flush();
    std::cerr.flush();
    std::fflush(nullptr);
#if defined(__SANITIZE_THREAD__)
    // The race detector turns the status into its own when it reported a
    // race, from atexit; a run under it keeps the normal exit for that.
    std::exit(status);
#else
#if defined(__SANITIZE_ADDRESS__)
    // The leak checker runs from atexit, which is skipped below.
    __lsan_do_leak_check();
#endif
    std::_Exit(status);
#endif
}

}  // namespace platform
