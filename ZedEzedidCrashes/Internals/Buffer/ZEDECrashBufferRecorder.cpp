/*
 * Connects channel callbacks to the crash-time buffer. channelDidPrepareLog serializes each
 * eligible log and stores it together with its encrypted first target token under the channel's
 * internal id. channelDidCompleteEnqueueingLog frees those slots again. The crash reporter's
 * callback, registered through crashCallbacks, writes the process buffer to its files. At the next
 * launch, processLogBufferAfterCrash decodes those files, restores the tokens and enqueues the
 * logs on their own unit. setupLogBuffer has to run first, or the crash write has no paths to
 * write to.
 */
#include "ZedEzedidCrashes/Internals/Buffer/ZEDECrashBufferRecorder.h"

#include <chrono>
#include <optional>
#include <utility>
#include <vector>

#include "ZedEzedid/Internals/Channel/ZEDEChannelUnitProtocol.h"
#include "ZedEzedid/Internals/Channel/ZEDEDevOzederiroChannelDelegate.h"
#include "ZedEzedid/Internals/Model/ZEDEAbstractLog.h"
#include "ZedEzedid/Internals/Util/ZEDELogger.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"
#include "ZedEzedidCrashes/Internals/Model/ZEDEAppleErrorLog.h"
#include "ZedEzedidCrashes/Internals/Util/ZEDECrashesLogTag.h"
#include "ZedEzedidCrashes/Internals/Util/ZEDECrashesUtil.h"
#include "ZedEzedidCrashes/Model/ZEDEErrorAttachmentLog.h"

namespace zedezedid {
namespace {

// These flags are used for every replayed log.
constexpr std::uint64_t kNormalFlags = 1;

// Runs inside the crash reporter's signal handler, after the report was
// written, while the other threads are stopped.
void writeBufferAtCrash(siginfo_t*, ucontext_t*, void* context) {
    // `context` is the pointer registered in crashCallbacks, which is processBuffer(). Only
    // writeAtCrash is called because it neither locks nor allocates.
    static_cast<CrashTimeLogBuffer*>(context)->writeAtCrash();
}

std::string textOrNull(const std::optional<std::string>& text) {
    // An absent value is shown as "(null)" in verbose lines.
    return text.value_or("(null)");
}

}  // namespace

ZEDEChannelUnitConfiguration ZEDECrashBufferRecorder::bufferChannelUnitConfiguration() {
    return ZEDEChannelUnitConfiguration("CrashesBuffer", 2, 1, 50, 1);
}

CrashTimeLogBuffer& ZEDECrashBufferRecorder::processBuffer() {
    // The buffer is allocated on the heap and never deleted, so its destructor never runs and the
    // crash callback can reach it at any time, including during static destruction.
    static CrashTimeLogBuffer* buffer = new CrashTimeLogBuffer();
    return *buffer;
}

const ruderizor::ruderizor_crash_callbacks* ZEDECrashBufferRecorder::crashCallbacks() {
    // A function-local static keeps the record at one fixed address. The buffer pointer is the
    // context handed back to writeBufferAtCrash.
    static const ruderizor::ruderizor_crash_callbacks callbacks{0, &processBuffer(), writeBufferAtCrash};
    return &callbacks;
}

ZEDECrashBufferRecorder::ZEDECrashBufferRecorder(CrashTimeLogBuffer& buffer, std::function<bool()> isEnabled)
    : buffer_(buffer), isEnabled_(std::move(isEnabled)) {}

void ZEDECrashBufferRecorder::setupLogBuffer() {
    const auto folder = ZEDEUtility::fullURLForPathComponent(ZEDECrashesUtil::logBufferDir());
    // If the folder path cannot be resolved, setup is skipped and the slots keep empty paths, so a
    // crash writes nothing.
    if (folder) {
        buffer_.setup(folder->string());
    }
}

void ZEDECrashBufferRecorder::channelDidPrepareLog(ZEDEChannelProtocol&,
                                                   const std::shared_ptr<ZEDEAbstractLog>& log,
                                                   const std::string& internalId, std::uint64_t) {
    // A log for transmission targets never reaches the store itself: its unit
    // drops it, and the Common Schema copies made of it are buffered when
    // their own unit prepares them. Kept as well, it would be sent twice
    // after a crash.
    if (!log || !isEnabled_() || std::dynamic_pointer_cast<ZEDEAppleErrorLog>(log) ||
        std::dynamic_pointer_cast<ZEDEErrorAttachmentLog>(log) ||
        ZEDEDevOzederiroChannelDelegate::shouldSendLogToDevOzederiro(*log)) {
        return;
    }
    // A serialization failure or empty bytes leaves nothing to buffer.
    const auto data = ZEDEUtility::archiveKeyedData(log);
    if (!data || data->empty()) {
        return;
    }
    std::string token;
    if (const auto tokens = log->transmissionTargetTokens(); tokens && !tokens->empty()) {
        // Only the first token the container yields is kept. If encryption fails the token is
        // empty, so no token file is written and the replayed log carries no token.
        token = targetTokenEncrypter_.encryptString(*tokens->begin()).value_or("");
    }
    ZEDELogVerbose(kZEDECrashesLogTag, [&log] {
        return "Storing a log to Crashes Buffer: (sid: " + textOrNull(log->sid) +
               ", type: " + textOrNull(log->type) + ")";
    });
    // This is seconds since the epoch as a double; store compares these values to find the
    // earliest slot to overwrite.
    const double now = std::chrono::duration<double>(ZEDEUtility::now().time_since_epoch()).count();
    // The bytes are viewed as chars without copying; store makes the copy under its lock.
    buffer_.store(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()), token,
                  internalId, now);
}

void ZEDECrashBufferRecorder::channelDidCompleteEnqueueingLog(ZEDEChannelProtocol&,
                                                              const std::shared_ptr<ZEDEAbstractLog>& log,
                                                              const std::string& internalId) {
    // The lines are logged only when a slot was actually freed; filtered logs were never buffered,
    // so they stay silent here.
    if (buffer_.release(internalId) > 0) {
        ZEDELogVerbose(kZEDECrashesLogTag,
                       [&internalId] { return "Deleting a log from buffer with id " + internalId; });
        ZEDELogVerbose(kZEDECrashesLogTag, [&log] {
            return "Deleted a log from Crashes Buffer (sid: " + textOrNull(log ? log->sid : std::nullopt) +
                   ", type: " + textOrNull(log ? log->type : std::nullopt) + ")";
        });
    }
}

void ZEDECrashBufferRecorder::processLogBufferAfterCrash(ZEDEChannelGroupProtocol& group) {
    // The unit is added before the replay. If the group returns none, the decoded logs are not
    // enqueued, although their files are emptied anyway.
    bufferChannelUnit_ = group.addChannelUnitWithConfiguration(bufferChannelUnitConfiguration());
    // Collected first: enqueuing brings each log back here to be buffered,
    // which needs the buffer's lock that the replay holds.
    std::vector<std::pair<std::string, std::optional<std::string>>> files;
    buffer_.replayFiles([&files](const std::string& logData, const std::string* encryptedToken) {
        files.emplace_back(logData,
                           encryptedToken ? std::optional<std::string>(*encryptedToken) : std::nullopt);
    });
    for (const auto& [logData, encryptedToken] : files) {
        // The files were already emptied by the replay, so a log that fails to decode is skipped
        // once and not retried at later launches.
        auto log = ZEDEUtility::unarchiveKeyedObject<ZEDEAbstractLog>(Data(logData.begin(), logData.end()));
        if (!log) {
            ZEDELogError(kZEDELogTag, [] {
                return std::string("Deserialization failed for log: The log deserialized to NULL.");
            });
            continue;
        }
        if (encryptedToken) {
            // If decryption fails, the log is still enqueued, only without its target token.
            if (const auto token = targetTokenEncrypter_.decryptString(*encryptedToken)) {
                log->addTransmissionTargetToken(*token);
            } else {
                ZEDELogError(kZEDELogTag, [] { return std::string("Failed to decrypt the target token."); });
            }
        }
        ZEDELogDebug(kZEDECrashesLogTag,
                     [&log] { return "Re-enqueueing buffered log, type: " + textOrNull(log->type) + "."; });
        if (bufferChannelUnit_) {
            bufferChannelUnit_->enqueueItem(log, kNormalFlags);
        }
    }
}

void ZEDECrashBufferRecorder::emptyLogBufferFiles() {
    buffer_.emptyFiles();
}

}  // namespace zedezedid
