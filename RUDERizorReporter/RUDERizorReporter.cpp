/*
 * Runs the process-wide crash reporter on Linux. Enabling installs handlers for the fatal signals
 * and, optionally, an uncaught-exception hook, all sharing one file-scope crash_handler_context,
 * so a crash on any thread writes its report through that single writer. A signal is claimed by
 * one thread through writingThread; later faulting threads wait for that writer instead of ending
 * the process under it. Live reports use their own context and a temporary file, which is read
 * back and removed. setCrashCallbacks must come before enableCrashReporter; custom data may be set
 * at any time and reaches the shared writer once enabled.
 */
#include "RUDERizorReporter/RUDERizorReporter.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "Platform/Foundation/AppInfo.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/RegularFile.h"
#include "Platform/Foundation/ThreadStartHook.h"
#include "Platform/Foundation/UncaughtException.h"
#include "RUDERizorReporter/AlternateSignalStack.h"
#include "RUDERizorReporter/AsyncFile.h"
#include "RUDERizorReporter/AsyncTask.h"
#include "RUDERizorReporter/CrashReportFile.h"
#include "RUDERizorReporter/RUDERizorSignalHandler.h"
#include "RUDERizorReporter/RegisterCapture.h"
#include "RUDERizorReporter/ThreadStopper.h"

namespace ruderizor {
namespace {

constexpr const char* kDataFolderName = "org.scrivloom.CrashReporter";
constexpr const char* kReportFileName = "live_report.rzcrash";
// Each of these gets signalCallback in enableCrashReporter, and resetFatalSignals returns each to
// its default action.
constexpr int kFatalSignals[] = {SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSEGV, SIGTRAP};
// How long a thread that faults while another writes the report waits for it.
constexpr int64_t kConcurrentFaultWaitSeconds = 10;

// Guards enabledOnce only; the rest of enabling runs outside the lock.
std::mutex enableLock;
// Set on the first attempt even if enabling then fails, so every later attempt in the process is
// refused with AlreadyEnabled.
bool enabledOnce = false;
// Shared with the signal handlers and the uncaught-exception hook, so it must outlive every
// reporter instance; that is why it lives at file scope.
crash_handler_context crashContext{};
ruderizor_crash_callbacks crashCallbacks{};
// 0 until the first uncaught exception claims it; later exceptions leave the report untouched.
std::atomic<int> exceptionRecorded{0};
// Read inside the signal handler, where only a lock-free atomic may be.
std::atomic<bool> captureEnabled{true};
// Fails the build on a platform where reading captureEnabled in a handler could need a lock.
static_assert(std::atomic<bool>::is_always_lock_free);
// The kernel thread id writing the crash report, 0 while nobody is.
std::atomic<int32_t> writingThread{0};

void log(const std::string& line) {
    platform::Log::write(6, "[RUDERizorReporter] " + line);
}

// A programming error the reporter cannot go on from: said on standard error
// and in the log, then the process stops.
[[noreturn]] void fatal(const std::string& reason) {
    std::string line = "RUDERizorReporterException: " + reason;
    log(line);
    fprintf(stderr, "%s\n", line.c_str());
    abort();
}

// XDG_CACHE_HOME counts only when absolute; otherwise HOME/.cache is used, and with HOME unset
// this gives "/.cache".
std::string cacheBase() {
    const char* cache = getenv("XDG_CACHE_HOME");
    if (cache != nullptr && cache[0] == '/') {
        return cache;
    }
    const char* home = getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.cache";
}

// Creates each prefix in turn, so "/a/b" tries "/", "/a" and "/a/b". EEXIST is accepted at every
// step, and an existing folder keeps its mode. The final check catches a prefix that exists as a
// file, because mkdir also reports that as EEXIST.
bool createPrivateDirectory(const std::string& path, ReporterError* error) {
    std::error_code code;
    std::filesystem::path folder(path);
    std::filesystem::path partial;
    for (const auto& component : folder) {
        partial /= component;
        if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            setPosixError(error, errno, "Could not create the folder " + partial.string());
            return false;
        }
    }
    if (!std::filesystem::is_directory(folder, code)) {
        setPosixError(error, ENOTDIR, "Could not create the folder " + path);
        return false;
    }
    return true;
}

// A zeroed sigaction is SIG_DFL with an empty mask, so the next delivery of any fatal signal takes
// its default action and ends the process instead of re-entering signalCallback.
void resetFatalSignals() {
    for (int signal : kFatalSignals) {
        struct sigaction action {};
        sigaction(signal, &action, nullptr);
    }
}

// Set as the thread start hook before the handlers are registered, so threads started afterwards
// get their own signal stack.
void installThreadStack() {
    ruderizor_install_thread_signal_stack();
}

bool signalCallback(int signal, siginfo_t* info, ucontext_t* uap, void* context,
                    const ruderizor_signal_handler_callback*) {
    if (!captureEnabled.load()) {
        resetFatalSignals();
        return false;
    }
    auto* handlerContext = static_cast<crash_handler_context*>(context);
    int32_t self = ruderizor_async_thread_self();
    int32_t idle = 0;
    // On failure, compare_exchange_strong leaves the current writer's id in idle, and the branch
    // below uses it.
    if (!writingThread.compare_exchange_strong(idle, self)) {
        // When the holder is this very thread, it faulted while writing, so waiting would only
        // wait on itself.
        if (idle != self) {
            // Another thread is writing: let it finish rather than end the
            // process under it. Its own end takes this thread along.
            timespec wait{kConcurrentFaultWaitSeconds, 0};
            // FUTEX_WAIT sleeps only while writingThread still equals the writer's id, and for at
            // most kConcurrentFaultWaitSeconds. It returns at once if the value has already
            // changed.
            syscall(SYS_futex, reinterpret_cast<int32_t*>(&writingThread), FUTEX_WAIT_PRIVATE, idle, &wait,
                    nullptr, 0);
        }
        // A fault inside the writer ends the process at once.
        resetFatalSignals();
        return false;
    }
    ruderizor_async_thread_state state;
    // Registers come from the interrupted context, so the report shows the state at the fault and
    // not inside this handler.
    ruderizor_async_thread_state_init_from_mcontext(&state, &uap->uc_mcontext);
    // Only a signal the kernel raised for a fault (si_code > 0) has an
    // address; for one a process sent (kill, tgkill, sigqueue, abort) the
    // same bytes hold the sender's pid and uid.
    bool fault = info != nullptr && info->si_code > 0;
    ruderizor_signal_info signalInfo{signal, info != nullptr ? info->si_code : 0,
                                     fault ? reinterpret_cast<uint64_t>(info->si_addr) : 0};
    ruderizor_error_t error = ruderizor_live_report_write(handlerContext, self, &state, &signalInfo, true);
    // The application callback runs only after a successful write and before the default action is
    // restored.
    if (error == RUDERIZOR_ESUCCESS && crashCallbacks.handleSignal != nullptr) {
        crashCallbacks.handleSignal(info, uap, crashCallbacks.context);
    }
    resetFatalSignals();
    return false;
}

// abort() raises SIGABRT. When the signal handlers are installed, signalCallback then writes the
// report after the exception has been handed to the shared writer. A second exception returns
// without aborting.
void uncaughtExceptionHandler(const platform::UncaughtException& exception) {
    int expected = 0;
    if (!exceptionRecorded.compare_exchange_strong(expected, 1)) {
        return;
    }
    RUderizor_log_writer_set_exception(&crashContext.writer, exception);
    abort();
}

// Carries the write's arguments into writeWithState through the void* parameter and brings its
// result back out.
struct LiveWrite {
    crash_handler_context* context;
    ruderizor_signal_info signal;
    ruderizor_error_t result;
};

// Called by ruderizor_capture_thread_state with the calling thread's captured state. The outcome
// goes back only through live->result.
int writeWithState(ruderizor_async_thread_state* state, void* context) {
    auto* live = static_cast<LiveWrite*>(context);
    live->result = ruderizor_live_report_write(live->context, ruderizor_async_thread_self(), state,
                                               &live->signal, false);
    return 0;
}

// For example, "org/app" becomes "org_app", so the identifier adds no extra folder level.
std::string folderName(std::string identifier) {
    for (char& c : identifier) {
        if (c == '/') {
            c = '_';
        }
    }
    return identifier;
}

}  // namespace

// Built on first use and never destroyed, so it stays valid for handlers that run while the
// process is exiting.
RUDERizorReporter& RUDERizorReporter::sharedReporter() {
    static RUDERizorReporter* shared = new RUDERizorReporter();
    return *shared;
}

// Gathers the identity and then assigns a reporter built by the other constructor, so the folder
// path is derived in one place. An empty shortVersion leaves the marketing version unset.
RUDERizorReporter::RUDERizorReporter(const RUDERizorReporterConfig& configuration) {
    std::string identifier = platform::AppInfo::identifier();
    std::string version = platform::AppInfo::build();
    std::optional<std::string> marketing;
    if (!platform::AppInfo::shortVersion().empty()) {
        marketing = platform::AppInfo::shortVersion();
    }
    if (identifier.empty()) {
        // glibc's short program name is the fallback identifier. Having neither this nor an
        // identifier is fatal.
        const char* name = program_invocation_short_name;
        if (name == nullptr || name[0] == '\0') {
            fatal("Can not determine process identifier or process name");
        }
        log(std::string("Warning -- bundle identifier, using process name ") + name);
        identifier = name;
    }
    if (version.empty()) {
        log("Warning -- bundle version unavailable");
    }
    *this = RUDERizorReporter(identifier, version, marketing, configuration);
}

RUDERizorReporter::RUDERizorReporter(std::string applicationIdentifier, std::string applicationVersion,
                                     std::optional<std::string> applicationMarketingVersion,
                                     const RUDERizorReporterConfig& configuration)
    : configuration_(configuration),
      applicationIdentifier_(std::move(applicationIdentifier)),
      applicationVersion_(std::move(applicationVersion)),
      applicationMarketingVersion_(std::move(applicationMarketingVersion)) {
    crashReportDirectory_ = cacheBase() + "/" + kDataFolderName + "/" + folderName(applicationIdentifier_);
}

std::string RUDERizorReporter::crashReportPath() const {
    return crashReportDirectory_ + "/" + kReportFileName;
}

std::string RUDERizorReporter::queuedCrashReportDirectory() const {
    return crashReportDirectory_ + "/queued_reports";
}

bool RUDERizorReporter::populateCrashReportDirectory(ReporterError* error) {
    return createPrivateDirectory(crashReportDirectory_, error) &&
           createPrivateDirectory(queuedCrashReportDirectory(), error);
}

// symlink_status does not follow links, so a dangling link counts as pending. A status error
// counts as absent, and the error_code keeps it from throwing.
bool RUDERizorReporter::hasPendingCrashReport() const {
    std::error_code code;
    return std::filesystem::exists(std::filesystem::symlink_status(crashReportPath(), code));
}

std::optional<std::vector<uint8_t>> RUDERizorReporter::loadPendingCrashReportData(
    ReporterError* error) const {
    return readReportFile(crashReportPath(), error);
}

std::optional<std::vector<uint8_t>> RUDERizorReporter::readReportFile(const std::string& path,
                                                                      ReporterError* error) {
    // The writer never makes a larger report, so a larger file is no report:
    // reading one whole would only hold the launch and its memory.
    platform::FileContents contents = platform::readRegularFile(path, kReportSizeLimit);
    // Unreadable leaves the switch and falls to the Unknown error below, as does any value the
    // cases do not name.
    switch (contents.failure) {
        case platform::FileReadFailure::None:
            return std::vector<uint8_t>(contents.bytes->begin(), contents.bytes->end());
        case platform::FileReadFailure::NotRegular:
        case platform::FileReadFailure::TooLarge:
            setReporterError(error, ReporterErrorCode::UnacceptableFile, contents.reason);
            return std::nullopt;
        case platform::FileReadFailure::Missing:
            setPosixError(error, ENOENT, contents.reason);
            return std::nullopt;
        case platform::FileReadFailure::Unreadable:
            break;
    }
    setReporterError(error, ReporterErrorCode::Unknown, contents.reason);
    return std::nullopt;
}

bool RUDERizorReporter::purgePendingCrashReport(ReporterError* error) {
    // A report that is already gone is an ENOENT failure, not a success.
    if (unlink(crashReportPath().c_str()) != 0) {
        setPosixError(error, errno, "Could not remove " + crashReportPath());
        return false;
    }
    return true;
}

uint32_t RUDERizorReporter::mapToAsyncSymbolicationStrategy(uint64_t strategy) const {
    // Keeps only the low two bits: for example, 6 maps to 2.
    return static_cast<uint32_t>(strategy & 3);
}

bool RUDERizorReporter::checkCaptureSupport(std::string_view processor, ReporterError* error) {
    if (ruderizor_capture_supports_processor(processor)) {
        return true;
    }
    setPosixError(
        error, ENOTSUP,
        "Crashes cannot be captured on " + std::string(processor) + " processors: only x86_64 is supported");
    return false;
}

bool RUDERizorReporter::enableCrashReporter(ReporterError* error) {
    // Checked before enabledOnce is claimed, so an unsupported build leaves enabling open for a
    // later call.
    if (!checkCaptureSupport(ruderizor_build_processor(), error)) {
        return false;
    }
    {
        std::lock_guard<std::mutex> guard(enableLock);
        if (enabledOnce) {
            setReporterError(error, ReporterErrorCode::AlreadyEnabled,
                             "A RUDERizorReporter instance has already been enabled");
            return false;
        }
        enabledOnce = true;
    }
    if (!populateCrashReportDirectory(error)) {
        return false;
    }
    // A heap copy, because the handler reads this path after the reporter's own strings may be
    // gone.
    crashContext.report_path = strdup(crashReportPath().c_str());
    crashContext.image_list = ruderizor_shared_image_list();
    ruderizor_async_image_list_sync(crashContext.image_list);
    ruderizor_log_writer_init(&crashContext.writer, applicationIdentifier_.c_str(),
                              applicationVersion_.c_str(),
                              applicationMarketingVersion_ ? applicationMarketingVersion_->c_str() : nullptr,
                              mapToAsyncSymbolicationStrategy(configuration_.symbolicationStrategy()), false);
    if (customData_) {
        ruderizor_log_writer_set_custom_data(&crashContext.writer, customData_->data(), customData_->size());
    }

    uint64_t type = configuration_.signalHandlerType();
    // Both handler types install the same signal handlers; any other type installs none, and only
    // the exception hook may follow.
    if (type == RUDERizorReporterConfig::BSD || type == RUDERizorReporterConfig::Mach) {
        if (type == RUDERizorReporterConfig::Mach) {
            log("Kernel exception ports do not exist here; signal handlers catch the same faults");
        }
        ReporterError stopError;
        // A failure here is only logged; the handlers are installed anyway.
        if (!ruderizor_thread_stopper_prepare(&stopError)) {
            log(stopError.localizedDescription + "; reports will hold the crashed thread only");
        }
        platform::setThreadStartHook(&installThreadStack);
        for (int signal : kFatalSignals) {
            // If any registration fails, the signals registered before it keep their handler and
            // enabled_ stays false.
            if (!RUDERizorSignalHandler::sharedHandler().registerHandlerForSignal(signal, &signalCallback,
                                                                                  &crashContext, error)) {
                return false;
            }
        }
    }
    if (configuration_.shouldRegisterUncaughtExceptionHandler()) {
        platform::setUncaughtExceptionHandler(&uncaughtExceptionHandler);
    }
    // Set only after full success. setCrashCallbacks and setCustomData both check it.
    enabled_ = true;
    return true;
}

std::optional<std::vector<uint8_t>> RUDERizorReporter::generateLiveReport(ReporterError* error) {
    return generateLiveReportWithThread(ruderizor_async_thread_self(), error);
}

std::optional<std::vector<uint8_t>> RUDERizorReporter::generateLiveReportWithThread(pid_t thread,
                                                                                    ReporterError* error) {
    if (!checkCaptureSupport(ruderizor_build_processor(), error)) {
        return std::nullopt;
    }
    std::string pathText = (std::filesystem::temp_directory_path() / "live_crash_report.XXXXXX").string();
    // mkstemp rewrites the X's in place, so it needs a writable, NUL-terminated copy.
    std::vector<char> path(pathText.begin(), pathText.end());
    path.push_back('\0');
    int fd = mkstemp(path.data());
    if (fd < 0) {
        setPosixError(error, errno, "Failed to create temporary path");
        return std::nullopt;
    }
    // Only the name is kept; the writer opens the file again by its path.
    close(fd);

    ReporterError stopError;
    // The result is ignored; the report is written either way.
    ruderizor_thread_stopper_prepare(&stopError);
    // A local context, so a live report never touches crashContext, which the handlers use.
    crash_handler_context context{};
    context.report_path = path.data();
    context.image_list = ruderizor_shared_image_list();
    ruderizor_async_image_list_sync(context.image_list);
    ruderizor_log_writer_init(&context.writer, applicationIdentifier_.c_str(), applicationVersion_.c_str(),
                              applicationMarketingVersion_ ? applicationMarketingVersion_->c_str() : nullptr,
                              mapToAsyncSymbolicationStrategy(configuration_.symbolicationStrategy()), true);
    if (customData_) {
        ruderizor_log_writer_set_custom_data(&context.writer, customData_->data(), customData_->size());
    }
    // Recorded as a SIGTRAP trace whose address is this function's return address, that is, the
    // spot in the caller.
    LiveWrite live{&context,
                   {SIGTRAP, TRAP_TRACE, reinterpret_cast<uint64_t>(__builtin_return_address(0))},
                   RUDERIZOR_EUNKNOWN};
    if (thread == ruderizor_async_thread_self()) {
        // For the calling thread, the registers are captured now and the write runs inside the
        // capture callback.
        ruderizor_capture_thread_state(&writeWithState, &live);
    } else {
        // For another thread, no state is passed; the writer is given only the thread id.
        live.result = ruderizor_live_report_write(&context, thread, nullptr, &live.signal, false);
    }

    std::optional<std::vector<uint8_t>> bytes;
    if (live.result != RUDERIZOR_ESUCCESS) {
        log(std::string("Write failed with error ") + ruderizor_strerror(live.result));
        setReporterError(error, ReporterErrorCode::Unknown, "Failed to write the crash report to disk");
    } else {
        // Passing no error object means only the generic message below reaches the caller.
        bytes = readReportFile(path.data(), nullptr);
        if (!bytes) {
            setReporterError(error, ReporterErrorCode::Unknown,
                             "Unable to open live crash report for reading");
        }
    }
    // Runs on both paths. A failed unlink is only logged and does not change the returned bytes.
    ruderizor_log_writer_free(&context.writer);
    if (unlink(path.data()) != 0) {
        log(std::string("Failure occured deleting live crash report: ") + strerror(errno));
    }
    return bytes;
}

void RUDERizorReporter::setCaptureEnabled(bool enabled) {
    captureEnabled.store(enabled);
}

bool RUDERizorReporter::isCaptureEnabled() const {
    return captureEnabled.load();
}

void RUDERizorReporter::setCrashCallbacks(const ruderizor_crash_callbacks* callbacks) {
    if (enabled_) {
        fatal("The crash reporter has alread been enabled");
    }
    // Only version 0 is accepted; the message text states the condition that was required.
    if (callbacks->version != 0) {
        fatal("callbacks->version == 0");
    }
    // Only the context and function pointer are copied; the caller's struct need not outlive the
    // call.
    crashCallbacks.context = callbacks->context;
    crashCallbacks.handleSignal = callbacks->handleSignal;
}

void RUDERizorReporter::setCustomData(std::optional<std::vector<uint8_t>> data) {
    customData_ = std::move(data);
    // Before enabling, the data is only stored, and enableCrashReporter passes it to the writer.
    // Afterwards nullopt clears the writer's data with a null pointer and size 0.
    if (enabledOnce && enabled_) {
        if (customData_) {
            ruderizor_log_writer_set_custom_data(&crashContext.writer, customData_->data(),
                                                 customData_->size());
        } else {
            ruderizor_log_writer_set_custom_data(&crashContext.writer, nullptr, 0);
        }
    }
}

}  // namespace ruderizor
