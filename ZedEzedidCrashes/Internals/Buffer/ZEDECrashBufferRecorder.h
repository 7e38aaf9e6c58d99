#pragma once

#include <functional>
#include <memory>

#include "RUDERizorReporter/RUDERizorReporter.h"
#include "ZedEzedid/Internals/Channel/ZEDEChannelDelegate.h"
#include "ZedEzedid/Internals/Channel/ZEDEChannelGroupProtocol.h"
#include "ZedEzedid/Internals/Channel/ZEDEChannelUnitConfiguration.h"
#include "ZedEzedid/Internals/Util/ZEDEEncrypter.h"
#include "ZedEzedidCrashes/Internals/Buffer/CrashTimeLogBuffer.h"

namespace zedezedid {

// Keeps a copy of every log a channel prepares until the store has it, in the
// crash-time log buffer, so a crash loses none of them: the crash callback
// writes the copies to the "crasheslogbuffer" folder and the next launch
// enqueues them again on a unit of their own. Crash logs and attachments are
// never copied (the crash path handles them), nor a log meant for
// transmission targets alone (its Common Schema copies are). Target tokens
// are kept encrypted. Any thread; owned by a shared_ptr.
class ZEDECrashBufferRecorder : public ZEDEChannelDelegate {
public:
    // The unit of replayed logs: "CrashesBuffer", priority 2, flushed every
    // second in batches of 50, one batch in flight.
    static ZEDEChannelUnitConfiguration bufferChannelUnitConfiguration();

    // The buffer the crash callback writes: one for the process, never freed.
    static CrashTimeLogBuffer& processBuffer();
    // The callback record for the crash reporter; it writes processBuffer().
    static const ruderizor::ruderizor_crash_callbacks* crashCallbacks();

    // `isEnabled` is the service's stored enabled state; nothing is copied
    // while it answers false.
    ZEDECrashBufferRecorder(CrashTimeLogBuffer& buffer, std::function<bool()> isEnabled);

    // Gives the buffer's slots their files in the "crasheslogbuffer" folder;
    // files a crashed run wrote keep their content until the replay.
    void setupLogBuffer();
    // Adds a "CrashesBuffer" unit to `group` and enqueues on it every log a
    // crashed run left, then empties the files. A file that does not decode is
    // emptied with an Error line rather than tried at every launch.
    void processLogBufferAfterCrash(ZEDEChannelGroupProtocol& group);
    // Empties every log file (the service was disabled).
    void emptyLogBufferFiles();

    void channelDidPrepareLog(ZEDEChannelProtocol& channel, const std::shared_ptr<ZEDEAbstractLog>& log,
                              const std::string& internalId, std::uint64_t flags) override;
    void channelDidCompleteEnqueueingLog(ZEDEChannelProtocol& channel,
                                         const std::shared_ptr<ZEDEAbstractLog>& log,
                                         const std::string& internalId) override;

    const std::shared_ptr<ZEDEChannelUnitProtocol>& bufferChannelUnit() const { return bufferChannelUnit_; }

private:
    CrashTimeLogBuffer& buffer_;
    const std::function<bool()> isEnabled_;
    ZEDEEncrypter targetTokenEncrypter_;
    std::shared_ptr<ZEDEChannelUnitProtocol> bufferChannelUnit_;
};

}  // namespace zedezedid
