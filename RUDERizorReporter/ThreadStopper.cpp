/*
 * Stops the process's other threads with a real-time signal and hands their registers to the
 * report writer. prepare runs under a mutex; it picks the signal, maps the shared slots and
 * installs stopHandler, and later calls touch only that mapping and atomics. stop_all claims busy,
 * lists the threads into slots, publishes count and signals each thread. A handler that finds its
 * slot asked marks it stopped, copies its machine context, bumps reported and sleeps on
 * generation. The writer reads the slots through thread and state, and resume_all frees the slots
 * and bumps generation, which wakes the handlers.
 */
#include "RUDERizorReporter/ThreadStopper.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "RUDERizorReporter/AsyncTask.h"

namespace ruderizor {
namespace {

// kFree: not asked or already released; kAsked: signal sent; kStopped: handler copied the
// registers and is waiting; kSelf: the listing thread, never signalled.
enum SlotState : int32_t { kFree = 0, kAsked = 1, kStopped = 2, kSelf = 3 };

struct Slot {
    std::atomic<pid_t> tid;
    std::atomic<int32_t> state;
    mcontext_t mcontext;
};

// busy is 1 during a stop; reported counts handlers that stopped; generation moves once per
// resume; count is how many slots handlers may look at.
struct Shared {
    std::atomic<int32_t> busy;
    std::atomic<int32_t> reported;
    std::atomic<int32_t> generation;
    std::atomic<uint32_t> count;
    Slot slots[kMaxStoppedThreads];
};

static_assert(sizeof(std::atomic<int32_t>) == sizeof(int32_t), "futex words are plain 32-bit integers");

// Stays 0 until prepare has installed the handler; shared is set before it.
std::atomic<int> stopSignal{0};
Shared* shared = nullptr;
std::mutex preparing;

long futex(std::atomic<int32_t>* word, int op, int32_t value, const timespec* timeout) {
    return syscall(SYS_futex, reinterpret_cast<int32_t*>(word), op, value, timeout, nullptr, 0);
}

uint64_t monotonicNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(now.tv_nsec);
}

void stopHandler(int, siginfo_t*, void* uapVoid) {
    int savedErrno = errno;
    Shared* state = shared;
    pid_t self = ruderizor_async_thread_self();
    // generation is read before the slot is claimed: if resume_all bumps it before the wait,
    // FUTEX_WAIT finds a different value and returns at once instead of sleeping.
    int32_t generation = state->generation.load();
    uint32_t listed = state->count.load();
    for (uint32_t i = 0; i < listed; ++i) {
        Slot& slot = state->slots[i];
        int32_t asked = kAsked;
        // Only a slot still kAsked can be taken, so a late handler whose slot resume_all has
        // freed, or one without a slot, returns at once.
        if (slot.tid.load() == self && slot.state.compare_exchange_strong(asked, kStopped)) {
            memcpy(&slot.mcontext, &static_cast<ucontext_t*>(uapVoid)->uc_mcontext, sizeof(mcontext_t));
            // The copy is visible before the writer sees the count move.
            state->reported.fetch_add(1);
            futex(&state->reported, FUTEX_WAKE_PRIVATE, 1, nullptr);
            while (state->generation.load() == generation) {
                futex(&state->generation, FUTEX_WAIT_PRIVATE, generation, nullptr);
            }
            break;
        }
    }
    errno = savedErrno;
}

// A signal counts as free only when its action is the plain default; a failing sigaction counts as
// taken.
bool atDefault(int signal) {
    struct sigaction current {};
    return sigaction(signal, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
           current.sa_handler == SIG_DFL;
}

// Fills the slots from /proc/self/task. getdents64 works on a stack buffer,
// so listing allocates nothing.
uint32_t listThreads(Shared* state, pid_t self) {
    // An unreadable task directory yields no threads, and stop_all then releases busy.
    int fd = open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    uint32_t count = 0;
    char buffer[4096];
    for (;;) {
        long read = syscall(SYS_getdents64, fd, buffer, sizeof(buffer));
        if (read <= 0) {
            break;
        }
        for (long offset = 0; offset < read;) {
            // struct linux_dirent64: d_ino, d_off (8 bytes each), d_reclen
            // (2), d_type (1), then the name.
            unsigned short length = 0;
            memcpy(&length, buffer + offset + 16, sizeof(length));
            const char* name = buffer + offset + 19;
            pid_t tid = 0;
            // Names such as . and .. fail the digit check; tid accumulates regardless but is used
            // only when every character was a digit, e.g. 1234 goes 1, 12, 123, 1234.
            bool numeric = name[0] != '\0';
            for (const char* c = name; *c != '\0'; ++c) {
                numeric = numeric && *c >= '0' && *c <= '9';
                tid = tid * 10 + (*c - '0');
            }
            if (numeric && count < kMaxStoppedThreads) {
                Slot& slot = state->slots[count++];
                slot.tid.store(tid);
                slot.state.store(tid == self ? kSelf : kFree);
            }
            // A record length of 0 ends the walk of this buffer, so the loop cannot spin on one
            // entry.
            if (length == 0) {
                break;
            }
            offset += length;
        }
    }
    close(fd);
    return count;
}

}  // namespace

bool ruderizor_thread_stopper_prepare(ReporterError* error) {
    std::lock_guard<std::mutex> guard(preparing);
    if (stopSignal.load() != 0) {
        return true;
    }
    int chosen = 0;
    // Scans from SIGRTMAX down, so the highest free signal wins; SIGRTMIN itself is never chosen.
    for (int signal = SIGRTMAX; signal >= SIGRTMIN + 1; --signal) {
        if (atDefault(signal)) {
            chosen = signal;
            break;
        }
    }
    if (chosen == 0) {
        setReporterError(error, ReporterErrorCode::OperatingSystem,
                         "No real-time signal is free to stop threads");
        return false;
    }
    void* mapping = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) {
        setPosixError(error, errno, "Could not map the thread slots");
        return false;
    }
    shared = static_cast<Shared*>(mapping);
    struct sigaction action {};
    action.sa_sigaction = &stopHandler;
    // With every signal blocked in the handler, no other handler interrupts a thread while it
    // copies and waits; SA_ONSTACK lets the handler run on an alternate stack where one is set.
    sigfillset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_RESTART | SA_ONSTACK;
    if (sigaction(chosen, &action, nullptr) != 0) {
        setPosixError(error, errno, "Failed to register signal handler");
        munmap(mapping, sizeof(Shared));
        shared = nullptr;
        return false;
    }
    stopSignal.store(chosen);
    return true;
}

int ruderizor_thread_stopper_signal() {
    return stopSignal.load();
}

uint32_t ruderizor_thread_stopper_stop_all() {
    Shared* state = shared;
    int signal = stopSignal.load();
    int32_t idle = 0;
    // busy goes from 0 to 1 only once, so a concurrent stop, or one before prepare, answers 0.
    if (state == nullptr || signal == 0 || !state->busy.compare_exchange_strong(idle, 1)) {
        return 0;
    }
    pid_t self = ruderizor_async_thread_self();
    pid_t process = getpid();
    // count is cleared before the slots are rewritten, so a handler running now looks at no slot.
    state->count.store(0);
    state->reported.store(0);
    // Slots are filled before the count is published to the handlers.
    uint32_t count = listThreads(state, self);
    state->count.store(count);
    // asked counts only signals the kernel accepted; when tgkill fails, for example because the
    // thread has exited, its slot returns to kFree.
    int32_t asked = 0;
    for (uint32_t i = 0; i < count; ++i) {
        Slot& slot = state->slots[i];
        if (slot.state.load() == kSelf) {
            continue;
        }
        slot.state.store(kAsked);
        if (syscall(SYS_tgkill, process, slot.tid.load(), signal) == 0) {
            ++asked;
        } else {
            slot.state.store(kFree);
        }
    }
    uint64_t deadline = monotonicNow() + kStopTimeoutNanoseconds;
    for (;;) {
        int32_t reported = state->reported.load();
        // Done as soon as every asked thread has reported; otherwise the wait ends at the
        // deadline, and threads still missing stay kAsked.
        if (reported >= asked) {
            break;
        }
        uint64_t now = monotonicNow();
        if (now >= deadline) {
            break;
        }
        uint64_t left = deadline - now;
        timespec timeout{static_cast<time_t>(left / 1'000'000'000u),
                         static_cast<long>(left % 1'000'000'000u)};
        // FUTEX_WAIT returns at once if reported changed since it was read, so a report between
        // the load and the wait is not missed.
        futex(&state->reported, FUTEX_WAIT_PRIVATE, reported, &timeout);
    }
    // With no threads listed nothing waits, so busy is released here; otherwise resume_all
    // releases it.
    if (count == 0) {
        state->busy.store(0);
    }
    return count;
}

pid_t ruderizor_thread_stopper_thread(uint32_t index) {
    return (shared != nullptr && index < shared->count.load()) ? shared->slots[index].tid.load() : 0;
}

bool ruderizor_thread_stopper_state(uint32_t index, ruderizor_async_thread_state* state) {
    if (shared == nullptr || index >= shared->count.load() || shared->slots[index].state.load() != kStopped) {
        return false;
    }
    // The stored context becomes a 64-bit state with every register valid.
    ruderizor_async_thread_state_init_from_mcontext(state, &shared->slots[index].mcontext);
    return true;
}

void ruderizor_thread_stopper_resume_all() {
    Shared* state = shared;
    if (state == nullptr) {
        return;
    }
    // Threads that report in late find their slot closed and go on at once.
    uint32_t listed = state->count.load();
    for (uint32_t i = 0; i < listed; ++i) {
        state->slots[i].state.store(kFree);
    }
    // generation moves only after the slots are freed, then every waiter is woken; count and busy
    // are reset last, which allows the next stop.
    state->generation.fetch_add(1);
    futex(&state->generation, FUTEX_WAKE_PRIVATE, INT32_MAX, nullptr);
    state->count.store(0);
    state->busy.store(0);
}

}  // namespace ruderizor
