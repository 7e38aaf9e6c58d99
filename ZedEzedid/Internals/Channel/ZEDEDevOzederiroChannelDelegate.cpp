/*
 * Keeps each ordinary log group paired with a twin unit and moves logs between the two. When the
 * group reports a new unit, a twin is added for it and remembered by group id. Each prepared log
 * that is in Common Schema form, or that carries target tokens, is then enqueued on the twin of
 * the unit that prepared it, converted to one Common Schema log per token where needed, while the
 * filter keeps it out of the ordinary unit. Common Schema logs get their epoch and sequence when
 * the twin prepares them, and a unit's enable, pause and resume calls are repeated on its twin.
 * Both maps share mutex_; the name pattern is process-wide and its matchers are per thread.
 */
#include "ZedEzedid/Internals/Channel/ZEDEDevOzederiroChannelDelegate.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <utility>

#include "ZedEzedid/Internals/Channel/ZEDEChannelGroupProtocol.h"
#include "ZedEzedid/Internals/Channel/ZEDEChannelUnitProtocol.h"
#include "ZedEzedid/Internals/Ingestion/ZEDEDevOzederiroIngestion.h"
#include "ZedEzedid/Internals/Model/CommonSchema/ZEDECSExtensions.h"
#include "ZedEzedid/Internals/Model/CommonSchema/ZEDECommonSchemaLog.h"
#include "ZedEzedid/Internals/Util/ZEDELogger.h"
#include "ZedEzedid/Internals/Util/ZEDEUuid.h"

namespace zedezedid {
namespace {

// Opening words of both validation errors logged below.
constexpr char kValidationFailed[] = "Log validation failed.";

const ZEDECommonSchemaLog* asCommonSchemaLog(const std::shared_ptr<ZEDEAbstractLog>& log) {
    // Null for any log that is not a Common Schema log, which is how the handlers below tell the
    // two kinds apart.
    return dynamic_cast<const ZEDECommonSchemaLog*>(log.get());
}

// Compiled once; a pattern is safe to share between threads, its matchers are
// not. It lives as long as the process, since each thread's matcher refers to
// it until that thread ends.
const icu::RegexPattern* logNamePattern() {
    // Built on the first call; a function-local static is initialized once even when threads race
    // for it. If compiling fails, the pattern stays null and every name is refused.
    static const icu::RegexPattern* const pattern = [] {
        UErrorCode status = U_ZERO_ERROR;
        UParseError parseError;
        std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
            icu::UnicodeString::fromUTF8(ZEDEDevOzederiroChannelDelegate::kLogNamePattern), 0, parseError,
            status));
        // Released on success so it is never freed; on failure the unique_ptr frees whatever was
        // returned.
        return U_SUCCESS(status) ? compiled.release() : nullptr;
    }();
    return pattern;
}

bool matchesLogNamePattern(const std::string& name) {
    const icu::RegexPattern* pattern = logNamePattern();
    if (!pattern) {
        return false;
    }
    // Every log is checked on the thread that enqueues it; a matcher made for
    // each would cost more than the match.
    thread_local std::unique_ptr<icu::RegexMatcher> matcher;
    UErrorCode status = U_ZERO_ERROR;
    // A matcher whose creation failed stays null, so the next call on this thread tries again.
    if (!matcher) {
        matcher.reset(pattern->matcher(status));
        if (U_FAILURE(status)) {
            matcher.reset();
            return false;
        }
    }
    // The matcher keeps a reference to its input, which must outlive the match.
    const icu::UnicodeString input = icu::UnicodeString::fromUTF8(name);
    // Rebinds the matcher to this name and clears any state left from the thread's previous match.
    matcher->reset(input);
    // matches() needs the whole name to fit the pattern, not just part of it.
    return matcher->matches(status) && U_SUCCESS(status);
}

}  // namespace

// Members are built in declaration order, so baseUrl_ already holds the given URL, or an empty
// string, when the ingestion is made from it.
ZEDEDevOzederiroChannelDelegate::ZEDEDevOzederiroChannelDelegate(
    std::shared_ptr<ZEDEHttpClientProtocol> httpClient, std::string installId,
    const std::optional<std::string>& baseUrl)
    : installId_(std::move(installId)),
      baseUrl_(baseUrl.value_or("")),
      ingestion_(std::make_shared<ZEDEDevOzederiroIngestion>(std::move(httpClient), baseUrl_)) {}

void ZEDEDevOzederiroChannelDelegate::setLogUrl(const std::string& logUrl) {
    ingestion_->setBaseURL(logUrl);
}

std::shared_ptr<ZEDEChannelUnitProtocol> ZEDEDevOzederiroChannelDelegate::devOzederiroChannelForGroupId(
    const std::string& groupId) {
    // The map is also written by channelGroupDidAddChannelUnit, possibly on another thread.
    std::lock_guard lock(mutex_);
    const auto found = devOzederiroChannels_.find(groupId);
    return found == devOzederiroChannels_.end() ? nullptr : found->second;
}

bool ZEDEDevOzederiroChannelDelegate::isDevOzederiroGroup(const std::string& groupId) {
    // For example, "G/one" is a twin group and "G" is not.
    return groupId.ends_with(kDevOzederiroGroupIdSuffix);
}

bool ZEDEDevOzederiroChannelDelegate::shouldSendLogToDevOzederiro(const ZEDEAbstractLog& log) {
    const auto tokens = log.transmissionTargetTokens();
    // A missing token list and an empty one both give false.
    return tokens && !tokens->empty() && !dynamic_cast<const ZEDECommonSchemaLog*>(&log);
}

bool ZEDEDevOzederiroChannelDelegate::validateLog(const ZEDECommonSchemaLog& log) {
    return validateLogName(log.name);
}

bool ZEDEDevOzederiroChannelDelegate::validateLogName(const std::optional<std::string>& name) {
    if (!name || name->empty()) {
        ZEDELogError(kZEDELogTag,
                     [] { return std::string(kValidationFailed) + " Name must not be nil or empty."; });
        return false;
    }
    if (!matchesLogNamePattern(*name)) {
        ZEDELogError(kZEDELogTag, [&] {
            return std::string(kValidationFailed) + " Name must match '" + kLogNamePattern + "' but was '" +
                   *name + "'";
        });
        return false;
    }
    return true;
}

void ZEDEDevOzederiroChannelDelegate::channelGroupDidAddChannelUnit(
    ZEDEChannelGroupProtocol& group, const std::shared_ptr<ZEDEChannelUnitProtocol>& unit) {
    const auto& configuration = unit->configuration();
    // Adding the twin reports the twin back here; without this return it would get a twin of its
    // own, "G/one/one", and so on.
    if (isDevOzederiroGroup(configuration.groupId)) {
        return;
    }
    // The group announces the twin to this delegate from inside this call,
    // so no lock may be held here.
    auto twin = group.addChannelUnitWithConfiguration(
        ZEDEChannelUnitConfiguration(configuration.groupId + kDevOzederiroGroupIdSuffix,
                                     configuration.flushInterval),
        ingestion_);
    std::lock_guard lock(mutex_);
    // Recorded only after the group call returns; a second unit with the same group id replaces
    // the earlier twin in the map.
    devOzederiroChannels_[configuration.groupId] = std::move(twin);
}

void ZEDEDevOzederiroChannelDelegate::channelPrepareLog(ZEDEChannelProtocol& channel,
                                                        const std::shared_ptr<ZEDEAbstractLog>& log) {
    const auto* commonSchemaLog = asCommonSchemaLog(log);
    if (!commonSchemaLog) {
        return;
    }
    // Only the twin that sends the log numbers it: a Common Schema log handed
    // to an ordinary unit passes through two units, and numbering it twice
    // would leave gaps that look like lost logs.
    const auto* unit = dynamic_cast<ZEDEChannelUnitProtocol*>(&channel);
    if (!unit || !isDevOzederiroGroup(unit->configuration().groupId)) {
        return;
    }
    // A log without ext or an sdk extension still moves its key's counter on, but nothing is
    // stamped into it.
    const auto& sdkExt = commonSchemaLog->ext ? commonSchemaLog->ext->sdkExt : nullptr;
    std::lock_guard lock(mutex_);
    // The first log of an instrumentation key gets a fresh UUID as its epoch, with a missing key
    // counting as the empty one. Later logs of that key reuse the epoch, and only the sequence
    // grows.
    auto entry =
        epochsAndSeqsByIKey_.try_emplace(commonSchemaLog->iKey.value_or(""), ZEDEMakeUuidString()).first;
    ++entry->second.seq;
    if (sdkExt) {
        sdkExt->epoch = entry->second.epoch;
        sdkExt->seq = static_cast<std::int64_t>(entry->second.seq);
        sdkExt->installId = installId_;
    }
}

void ZEDEDevOzederiroChannelDelegate::channelDidPrepareLog(ZEDEChannelProtocol& channel,
                                                           const std::shared_ptr<ZEDEAbstractLog>& log,
                                                           const std::string&, std::uint64_t flags) {
    // Most logs go nowhere else: they are let go before the twin is looked up.
    const bool commonSchema = asCommonSchemaLog(log) != nullptr;
    if (!commonSchema && !shouldSendLogToDevOzederiro(*log)) {
        return;
    }
    const auto twin = twinOf(channel);
    if (!twin) {
        return;
    }
    // A Common Schema log goes to the twin unchanged; the twin numbers it in channelPrepareLog.
    if (commonSchema) {
        twin->enqueueItem(log, flags);
        return;
    }
    // One Common Schema log per target token; when the conversion yields nothing, nothing is
    // enqueued. The original is kept out of its own unit by channelUnitShouldFilterLog.
    for (const auto& commonSchemaLog : log->toCommonSchemaLogsWithFlags(static_cast<std::int64_t>(flags))
                                           .value_or(std::vector<std::shared_ptr<ZEDECommonSchemaLog>>{})) {
        twin->enqueueItem(commonSchemaLog, flags);
    }
}

bool ZEDEDevOzederiroChannelDelegate::channelUnitShouldFilterLog(
    ZEDEChannelUnitProtocol& unit, const std::shared_ptr<ZEDEAbstractLog>& log) {
    if (const auto* commonSchemaLog = asCommonSchemaLog(log)) {
        // A Common Schema log is kept out of every ordinary unit, and out of a twin when its name
        // fails the pattern. Any other log is filtered whenever it carries a target token, since
        // its converted copies travel on the twin.
        return !isDevOzederiroGroup(unit.configuration().groupId) || !validateLog(*commonSchemaLog);
    }
    const auto tokens = log->transmissionTargetTokens();
    return tokens && !tokens->empty();
}

void ZEDEDevOzederiroChannelDelegate::channelDidSetEnabled(ZEDEChannelProtocol& channel, bool isEnabled,
                                                           bool deleteData) {
    if (dynamic_cast<ZEDEChannelGroupProtocol*>(&channel)) {
        // Only a group-wide disable with deletion drops the numbering, so each key's next log
        // starts under a new epoch; the units report their own changes separately.
        if (!isEnabled && deleteData) {
            std::lock_guard lock(mutex_);
            epochsAndSeqsByIKey_.clear();
        }
        return;
    }
    // A twin that reports its own state gets no twin from twinOf, so the mirroring stops after one
    // step.
    if (const auto twin = twinOf(channel)) {
        twin->setEnabled(isEnabled, deleteData);
    }
}

void ZEDEDevOzederiroChannelDelegate::channelDidPauseWithIdentifyingObject(
    ZEDEChannelProtocol& channel, const std::shared_ptr<void>& identifyingObject) {
    if (const auto twin = twinOf(channel)) {
        twin->pauseWithIdentifyingObject(identifyingObject);
    }
}

void ZEDEDevOzederiroChannelDelegate::channelDidResumeWithIdentifyingObject(
    ZEDEChannelProtocol& channel, const std::shared_ptr<void>& identifyingObject) {
    if (const auto twin = twinOf(channel)) {
        twin->resumeWithIdentifyingObject(identifyingObject);
    }
}

std::shared_ptr<ZEDEChannelUnitProtocol> ZEDEDevOzederiroChannelDelegate::twinOf(
    ZEDEChannelProtocol& channel) {
    const auto* unit = dynamic_cast<ZEDEChannelUnitProtocol*>(&channel);
    // Null for twins, so calls made on a twin are never passed on again.
    if (!unit || isDevOzederiroGroup(unit->configuration().groupId)) {
        return nullptr;
    }
    return devOzederiroChannelForGroupId(unit->configuration().groupId);
}

}  // namespace zedezedid
