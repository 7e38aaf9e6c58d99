// How long a crash takes to report: from the faulting instruction to the
// report file closed (seen in the crash callback), for a child with 20 more
// threads each 30 frames deep. Each run is a fresh child that really
// crashes; the figures are the median and 95th percentile over the runs,
// split into stopping the threads, walking their stacks, and the rest of the
// write.
//
// Usage: bench/crash_report_run [runs]   (default 50)

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "RUDERizorReporter/RUDERizorLogWriter.h"
#include "RUDERizorReporter/RUDERizorReporter.h"

namespace {

// The child starts this many parked threads besides its main thread, so the summary line prints
// kThreads + 1, that is 21.
constexpr int kThreads = 20;
constexpr int kDepth = 30;

// Lives in an anonymous MAP_SHARED page, so what the crashing child writes here is still readable
// by the parent after the child dies. The parent zeroes it before each fork, so a zero callback
// stamp means the callback never ran.
struct Shared {
    uint64_t fault;
    uint64_t callback;
    ruderizor::ruderizor_write_timings timings;
};

Shared* shared = nullptr;
std::atomic<int> parked{0};
// Allocated and never freed, so no destructor ever runs on the mutex and condition variable that
// the parked threads keep waiting on.
std::mutex& lock = *new std::mutex;
std::condition_variable& never = *new std::condition_variable;

uint64_t now() {
    timespec time{};
    clock_gettime(CLOCK_MONOTONIC, &time);
    return static_cast<uint64_t>(time.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(time.tv_nsec);
}

// Runs in the child during the crash. It stamps the time and copies the writer's last timings into
// the shared page before the process ends.
void recordCallback(siginfo_t*, ucontext_t*, void*) {
    shared->callback = now();
    shared->timings = *ruderizor::ruderizor_log_writer_last_timings();
}

// The noinline attribute and the addition after the recursive call keep every level a real frame,
// so depth 30 leaves 31 frames of deep under the bottom function.
__attribute__((noinline)) int deep(int depth, void (*bottom)()) {
    volatile int keep = depth;
    if (depth == 0) {
        bottom();
        return keep;
    }
    return deep(depth - 1, bottom) + keep;
}

void park() {
    std::unique_lock held(lock);
    parked.fetch_add(1);
    // The predicate is always false, so the thread never leaves, even after a spurious wakeup.
    never.wait(held, [] { return false; });
}

void fault() {
    shared->fault = now();
    volatile int* volatile target = nullptr;
    *target = 1;
}

[[noreturn]] void child(const std::string& cache) {
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    ruderizor::RUDERizorReporter reporter(ruderizor::RUDERizorReporterConfig(0, 0));
    ruderizor::ruderizor_crash_callbacks callbacks{0, nullptr, &recordCallback};
    reporter.setCrashCallbacks(&callbacks);
    ruderizor::ReporterError error;
    if (!reporter.enableCrashReporter(&error)) {
        fprintf(stderr, "enable failed: %s\n", error.localizedDescription.c_str());
        _exit(3);
    }
    for (int i = 0; i < kThreads; ++i) {
        std::thread([] { deep(kDepth, &park); }).detach();
    }
    // The fault waits until all 20 threads have parked, so each report has every one of them, 30
    // frames deep, to stop and walk.
    while (parked.load() < kThreads) {
        std::this_thread::yield();
    }
    deep(kDepth, &fault);
    // Reached only if no fault happened. The parent then sees a normal exit and stops with "no
    // report".
    _exit(0);
}

double milliseconds(uint64_t nanoseconds) {
    return static_cast<double>(nanoseconds) / 1e6;
}

void summary(const char* name, std::vector<uint64_t> values) {
    std::sort(values.begin(), values.end());
    // Rank of the 95th percentile, rounded up. For 50 runs, (4750 + 99) / 100 = 48, which is read
    // at index 47, and the median is index 25. runs is at least 1, so no vector is empty.
    size_t p95 = (values.size() * 95 + 99) / 100;
    printf("%-8s median %7.2f ms   p95 %7.2f ms\n", name, milliseconds(values[values.size() / 2]),
           milliseconds(values[std::min(values.size(), p95) - 1]));
}

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? atoi(argv[1]) : 50;
    void* page = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    // atoi gives 0 for a non-number, which is refused here like a failed mapping.
    if (page == MAP_FAILED || runs < 1) {
        return 2;
    }
    shared = static_cast<Shared*>(page);
    char folder[] = "/tmp/crash-report-run-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        return 2;
    }
    std::vector<uint64_t> total;
    std::vector<uint64_t> stop;
    std::vector<uint64_t> unwinding;
    std::vector<uint64_t> write;
    for (int run = 0; run < runs; ++run) {
        *shared = {};
        pid_t pid = fork();
        if (pid == 0) {
            child(folder);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFSIGNALED(status) || shared->callback == 0) {
            fprintf(stderr, "run %d: no report\n", run);
            return 1;
        }
        const ruderizor::ruderizor_write_timings& t = shared->timings;
        total.push_back(shared->callback - shared->fault);
        stop.push_back(t.stopped - t.started);
        unwinding.push_back(t.unwinding);
        // What the write spent after the threads stopped, apart from walking their stacks.
        write.push_back(t.finished - t.stopped - t.unwinding);
    }
    std::filesystem::remove_all(folder);
    printf("%d runs, %d threads %d frames deep\n", runs, kThreads + 1, kDepth);
    summary("total", total);
    summary("stop", stop);
    summary("unwind", unwinding);
    summary("write", write);
    return 0;
}
