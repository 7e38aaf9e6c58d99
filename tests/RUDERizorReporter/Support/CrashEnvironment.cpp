/*
 * Tells crash tests when their children would not see their own signals: a sanitizer is detected
 * at compile time through the GCC macros or Clang's __has_feature, and a tracer at run time
 * through /proc. disableCoreFiles sets the core size limit to zero for a child that is about to
 * die.
 */
#include "tests/RUDERizorReporter/Support/CrashEnvironment.h"

#include <sys/resource.h>

#include <fstream>
#include <string>

namespace ruderizor::testing_support {

bool underSanitizer() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

int backtraceFramesAhead() {
    return underSanitizer() ? 1 : 0;
}

bool underTracer() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("TracerPid:", 0) == 0) {
            // substr(10) skips the ten characters of "TracerPid:", and stoi skips the tab that
            // follows. A non-zero pid means a tracer is attached.
            return std::stoi(line.substr(10)) != 0;
        }
    }
    return false;
}

void disableCoreFiles() {
    // Both the soft and the hard limit are zero, so the child cannot raise the limit again.
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
}

}  // namespace ruderizor::testing_support
