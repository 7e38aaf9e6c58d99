#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "ZedEzedid/Internals/Model/ZEDEStartServiceLog.h"

namespace zedezedid::bench {

// `count` valid start logs of one device, numbered from `first` (the number
// is their last service name and their timestamp in ms past a fixed point).
inline std::vector<std::shared_ptr<ZEDEAbstractLog>> startLogs(int count, int first = 0) {
    auto device = std::make_shared<ZEDEDevice>();
    device->sdkName = "zedezedid.linux";
    device->sdkVersion = "4.1.1";
    device->osName = "Linux";
    device->osVersion = "12";
    device->locale = "en_US";
    device->timeZoneOffset = 60;
    device->appVersion = "0.1.0";
    device->appBuild = "1";
    std::vector<std::shared_ptr<ZEDEAbstractLog>> logs;
    for (int i = first; i < first + count; ++i) {
        auto log = std::make_shared<ZEDEStartServiceLog>();
        log->type = "startService";
        log->timestamp = Date(std::chrono::milliseconds(1700000000000LL + i));
        log->sid = "6F1C3A2E-52B7-4C2B-9D0E-0A1B2C3D4E5F";
        log->device = device;
        log->services = std::vector<std::string>{"Analytics", "Crashes", std::to_string(i)};
        logs.push_back(std::move(log));
    }
    return logs;
}

}  // namespace zedezedid::bench
