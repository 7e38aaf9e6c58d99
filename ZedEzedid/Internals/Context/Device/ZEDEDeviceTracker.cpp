/*
 * Tracks the device description attached to logs and a time-ordered history of earlier
 * descriptions that survives restarts. A process-wide record holds the shared tracker, the wrapper
 * SDK data, the carrier country, an optional device-info source and a flag telling whether the
 * cached device is still current. Setters clear the flag; the next device() call then rebuilds the
 * description, inserts it into the history by time, trims the history and persists it.
 * deviceForTimestamp picks the entry that was current at a given time. Methods that need both
 * locks take the tracker's mutex_ before the shared one.
 */
#include "ZedEzedid/Internals/Context/Device/ZEDEDeviceTracker.h"

#include <algorithm>

#include "Platform/Foundation/AppInfo.h"
#include "ZedEzedid/Internals/Model/Util/ZEDEZedEzedidUserDefaults.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"

namespace zedezedid {
namespace {

constexpr const char kPastDevicesKey[] = "PastDevices";

// What lives for the process beside the shared tracker.
struct Shared {
    std::recursive_mutex mutex;
    std::shared_ptr<ZEDEDeviceTracker> tracker;
    std::shared_ptr<ZEDEWrapperSdk> wrapperSdk;
    std::optional<std::string> countryCode;
    bool deviceIsCurrent = false;
    std::shared_ptr<platform::DeviceInfo> info;
};

Shared& shared() {
    // Allocated once and never destroyed, so it is still there for calls made while statics are
    // torn down.
    static auto* state = new Shared;
    return *state;
}

std::shared_ptr<platform::DeviceInfo> deviceInfo() {
    auto& s = shared();
    std::lock_guard lock(s.mutex);
    // Falls back to the system source until setDeviceInfo supplies another.
    return s.info ? s.info : platform::DeviceInfo::system();
}

// The first entry whose timestamp is not earlier than `date`.
template <typename History>
std::size_t lowerBound(const History& history, Date date) {
    // Entries without a timestamp compare as a default Date. With timestamps 10, 20 and 30, a date
    // of 20 gives index 1 and a date of 35 gives 3.
    return static_cast<std::size_t>(std::lower_bound(history.begin(), history.end(), date,
                                                     [](const auto& entry, Date value) {
                                                         return entry->timestamp.value_or(Date()) < value;
                                                     }) -
                                    history.begin());
}

}  // namespace

std::shared_ptr<ZEDEDeviceTracker> ZEDEDeviceTracker::sharedInstance() {
    auto& s = shared();
    std::lock_guard lock(s.mutex);
    if (!s.tracker) {
        s.tracker = std::make_shared<ZEDEDeviceTracker>();
    }
    return s.tracker;
}

void ZEDEDeviceTracker::resetSharedInstance() {
    auto& s = shared();
    std::lock_guard lock(s.mutex);
    // The source set by setDeviceInfo is kept; only the tracker and the values it reads are
    // cleared, so the next sharedInstance builds a fresh tracker.
    s.tracker.reset();
    s.wrapperSdk.reset();
    s.countryCode.reset();
    s.deviceIsCurrent = false;
}

void ZEDEDeviceTracker::refreshDeviceNextTime() {
    const auto tracker = sharedInstance();
    std::lock_guard lock(tracker->mutex_);
    std::lock_guard sharedLock(shared().mutex);
    // Marks the cached device stale; the next device() call rebuilds it and adds a history entry.
    shared().deviceIsCurrent = false;
}

void ZEDEDeviceTracker::setDeviceInfo(std::shared_ptr<platform::DeviceInfo> info) {
    auto& s = shared();
    std::lock_guard lock(s.mutex);
    s.info = std::move(info);
}

ZEDEDeviceTracker::ZEDEDeviceTracker() {
    const auto stored = ZEDEZedEzedidUserDefaults::shared().objectForKey(kPastDevicesKey);
    // Anything other than stored data, or data that fails to unarchive, leaves the history empty.
    if (stored && stored->is<platform::PlistData>()) {
        if (auto history = ZEDEUtility::unarchiveKeyedArray<ZEDEDeviceHistoryInfo>(
                *stored->get<platform::PlistData>())) {
            history_ = std::move(*history);
        }
    }
}

std::shared_ptr<ZEDEDevice> ZEDEDeviceTracker::device() {
    std::lock_guard lock(mutex_);
    bool current;
    {
        std::lock_guard sharedLock(shared().mutex);
        // Copied out so the shared lock is released before updatedDevice takes it again.
        current = shared().deviceIsCurrent;
    }
    if (!device_ || !current) {
        device_ = updatedDevice();
        const auto now = ZEDEUtility::now();
        // Inserted at its place by time, so the history stays sorted for lowerBound even if the
        // clock went back.
        history_.insert(history_.begin() + static_cast<std::ptrdiff_t>(lowerBound(history_, now)),
                        std::make_shared<ZEDEDeviceHistoryInfo>(now, device_));
        // Only the oldest entry goes, keeping the history at kMaxDevicesHistoryCount.
        if (history_.size() > kMaxDevicesHistoryCount) {
            history_.erase(history_.begin());
        }
        persistHistory();
    }
    return device_;
}

std::shared_ptr<ZEDEDevice> ZEDEDeviceTracker::updatedDevice() {
    std::lock_guard lock(mutex_);
    const auto info = deviceInfo();
    auto device = std::make_shared<ZEDEDevice>();
    device->sdkName = ZEDEUtility::sdkName();
    device->sdkVersion = ZEDEUtility::sdkVersion();
    device->model = info->model();
    device->oemName = info->vendor();
    device->osName = info->osName();
    device->osVersion = info->osVersion();
    device->osBuild = info->osBuild();
    device->locale = info->locale();
    device->timeZoneOffset = info->timeZoneOffsetMinutes();
    device->screenSize = info->screenSize();
    device->appVersion = platform::AppInfo::shortVersion();
    device->appBuild = platform::AppInfo::build();
    device->appNamespace = platform::AppInfo::identifier();
    // All shared values are read under one hold of the shared lock, which also marks the result
    // current, so device() reuses it until a setter clears the flag.
    std::lock_guard sharedLock(shared().mutex);
    device->carrierCountry = shared().countryCode;
    if (const auto& wrapper = shared().wrapperSdk) {
        device->wrapperSdkVersion = wrapper->wrapperSdkVersion;
        device->wrapperSdkName = wrapper->wrapperSdkName;
        device->wrapperRuntimeVersion = wrapper->wrapperRuntimeVersion;
        device->liveUpdateReleaseLabel = wrapper->liveUpdateReleaseLabel;
        device->liveUpdateDeploymentKey = wrapper->liveUpdateDeploymentKey;
        device->liveUpdatePackageHash = wrapper->liveUpdatePackageHash;
    }
    shared().deviceIsCurrent = true;
    return device;
}

std::shared_ptr<ZEDEDevice> ZEDEDeviceTracker::deviceForTimestamp(const std::optional<Date>& timestamp) {
    std::lock_guard lock(mutex_);
    if (!timestamp || history_.empty()) {
        // With no timestamp or no history, the current device is returned, and that call may
        // itself record a new entry.
        return device();
    }
    const auto index = lowerBound(history_, *timestamp);
    // The entry before the first one at or after the time. With 10, 20 and 30, a time of 25 gives
    // 20, a time of 20 gives 10, a time of 5 gives the oldest and a time of 35 gives the newest.
    return history_[index == 0 ? 0 : index - 1]->device;
}

void ZEDEDeviceTracker::clearDevices() {
    std::lock_guard lock(mutex_);
    if (history_.size() > 1) {
        // Keeps only the last entry; the history is written out even when nothing was removed.
        history_.erase(history_.begin(), history_.end() - 1);
    }
    persistHistory();
}

std::vector<std::shared_ptr<ZEDEDeviceHistoryInfo>> ZEDEDeviceTracker::deviceHistory() const {
    std::lock_guard lock(mutex_);
    return history_;
}

void ZEDEDeviceTracker::setWrapperSdk(std::shared_ptr<ZEDEWrapperSdk> wrapperSdk) {
    std::lock_guard lock(mutex_);
    {
        std::lock_guard sharedLock(shared().mutex);
        shared().wrapperSdk = std::move(wrapperSdk);
        shared().deviceIsCurrent = false;
    }
    if (!history_.empty()) {
        // The last entry is dropped so the device rebuilt below takes its place instead of adding
        // one more.
        history_.pop_back();
    }
    device();
}

std::shared_ptr<ZEDEWrapperSdk> ZEDEDeviceTracker::wrapperSdk() const {
    std::lock_guard lock(mutex_);
    std::lock_guard sharedLock(shared().mutex);
    return shared().wrapperSdk;
}

void ZEDEDeviceTracker::setCountryCode(std::optional<std::string> countryCode) {
    std::lock_guard lock(mutex_);
    std::lock_guard sharedLock(shared().mutex);
    shared().countryCode = std::move(countryCode);
    // Only marks the device stale; the new code reaches logs when device() next rebuilds it.
    shared().deviceIsCurrent = false;
}

std::optional<std::string> ZEDEDeviceTracker::countryCode() const {
    std::lock_guard lock(mutex_);
    std::lock_guard sharedLock(shared().mutex);
    return shared().countryCode;
}

void ZEDEDeviceTracker::persistHistory() {
    // A failed archive leaves the stored history as it was.
    if (const auto data = ZEDEUtility::archiveKeyedArray(history_)) {
        ZEDEZedEzedidUserDefaults::shared().setObject(platform::PlistValue(*data), kPastDevicesKey);
    }
}

}  // namespace zedezedid
