#include "tests/support/SmallStack.h"

#include <pthread.h>

#include <cstdlib>

namespace support {
namespace {

void* runWork(void* work) {
    (*static_cast<const std::function<void()>*>(work))();
    return nullptr;
}

}  // namespace

void runOnStackOf(std::size_t bytes, const std::function<void()>& work) {
    pthread_attr_t attributes;
    pthread_t thread;
    // A thread that cannot be made is a broken test machine, not a result.
    if (::pthread_attr_init(&attributes) != 0 || ::pthread_attr_setstacksize(&attributes, bytes) != 0 ||
        ::pthread_create(&thread, &attributes, runWork, const_cast<std::function<void()>*>(&work)) != 0) {
        std::abort();
    }
    ::pthread_attr_destroy(&attributes);
    ::pthread_join(thread, nullptr);
}

}  // namespace support
