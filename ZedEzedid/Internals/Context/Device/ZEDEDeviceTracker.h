#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/DeviceInfo.h"
#include "ZedEzedid/Internals/Context/Device/ZEDEHistoryInfo.h"
#include "ZedEzedid/Model/ZEDEDevice.h"
#include "ZedEzedid/Model/ZEDEWrapperSdk.h"

namespace zedezedid {

// Builds the device description every log carries, keeps it until something
// it depends on changes, and keeps the last five descriptions (persisted under
// "PastDevices") so that a log about an earlier moment, such as a crash read
// at the next launch, gets the description of that moment.
//
// Every operation may be called from any thread; the tracker's lock is
// re-entrant because setting the wrapper rebuilds the description under it.
class ZEDEDeviceTracker {
public:
    static constexpr std::size_t kMaxDevicesHistoryCount = 5;

    // The process-wide tracker, made on first use; never null.
    static std::shared_ptr<ZEDEDeviceTracker> sharedInstance();
    // Forgets the shared tracker, the wrapper, the country code and the
    // up-to-date flag, so the next sharedInstance starts over (a new launch).
    static void resetSharedInstance();
    // The next device() builds a new description.
    static void refreshDeviceNextTime();
    // Where descriptions come from: the running system unless replaced (tests).
    static void setDeviceInfo(std::shared_ptr<platform::DeviceInfo> info);

    // Reads the persisted history; an absent or unreadable one starts empty.
    ZEDEDeviceTracker();

    // The current description; the first call (and the first after a change)
    // builds it and adds it to the history.
    std::shared_ptr<ZEDEDevice> device();
    // A new description of the system as it is now.
    std::shared_ptr<ZEDEDevice> updatedDevice();
    // The description in effect at `timestamp`: the newest entry strictly
    // earlier, else the oldest entry; the current one for no date or no history.
    std::shared_ptr<ZEDEDevice> deviceForTimestamp(const std::optional<Date>& timestamp);
    // Keeps only the newest history entry and persists the history.
    void clearDevices();
    // The history, oldest first.
    std::vector<std::shared_ptr<ZEDEDeviceHistoryInfo>> deviceHistory() const;

    // Stores the wrapper and rebuilds the description at once; the new one
    // takes the place of the newest history entry (which lacked the wrapper).
    void setWrapperSdk(std::shared_ptr<ZEDEWrapperSdk> wrapperSdk);
    std::shared_ptr<ZEDEWrapperSdk> wrapperSdk() const;
    // Stored as the carrier country of the next description.
    void setCountryCode(std::optional<std::string> countryCode);
    std::optional<std::string> countryCode() const;

private:
    void persistHistory();

    mutable std::recursive_mutex mutex_;
    std::shared_ptr<ZEDEDevice> device_;
    std::vector<std::shared_ptr<ZEDEDeviceHistoryInfo>> history_;
};

}  // namespace zedezedid
