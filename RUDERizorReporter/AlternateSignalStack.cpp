#include "RUDERizorReporter/AlternateSignalStack.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace ruderizor {
namespace {

constexpr size_t kUsableSize = 64 * 1024;

size_t pageSize() {
    long size = sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<size_t>(size) : 4096;
}

// The kernel's own minimum for this CPU's signal frame (larger with wide
// vector registers).
size_t minimumSignalStack() {
    long size = sysconf(_SC_MINSIGSTKSZ);
    return size > 0 ? static_cast<size_t>(size) : 2048;
}

// One mapped stack per thread; its destructor runs when the thread ends and
// only removes the stack when it is still the one installed.
class ThreadStack {
public:
    ~ThreadStack() {
        if (mapping_ == nullptr) {
            return;
        }
        stack_t current{};
        if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == usable() &&
            !(current.ss_flags & SS_ONSTACK)) {
            stack_t off{};
            off.ss_flags = SS_DISABLE;
            sigaltstack(&off, nullptr);
        }
        munmap(mapping_, length_);
    }

    bool install() {
        if (mapping_ != nullptr) {
            return true;
        }
        stack_t current{};
        if (sigaltstack(nullptr, &current) != 0) {
            return false;
        }
        if (!(current.ss_flags & SS_DISABLE)) {
            return true;
        }
        size_t page = pageSize();
        size_t usableSize = (kUsableSize + minimumSignalStack() + page - 1) / page * page;
        void* mapping = mmap(nullptr, usableSize + page, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
        if (mapping == MAP_FAILED) {
            return false;
        }
        // Stacks grow down: the guard page sits at the low end.
        if (mprotect(mapping, page, PROT_NONE) != 0) {
            int saved = errno;
            munmap(mapping, usableSize + page);
            errno = saved;
            return false;
        }
        stack_t stack{};
        stack.ss_sp = static_cast<char*>(mapping) + page;
        stack.ss_size = usableSize;
        if (sigaltstack(&stack, nullptr) != 0) {
            int saved = errno;
            munmap(mapping, usableSize + page);
            errno = saved;
            return false;
        }
        mapping_ = mapping;
        length_ = usableSize + page;
        page_ = page;
        return true;
    }

private:
    void* usable() const { return static_cast<char*>(mapping_) + page_; }

    void* mapping_ = nullptr;
    size_t length_ = 0;
    size_t page_ = 0;
};

thread_local ThreadStack threadStack;

}  // namespace

bool ruderizor_install_thread_signal_stack() {
    return threadStack.install();
}

}  // namespace ruderizor
