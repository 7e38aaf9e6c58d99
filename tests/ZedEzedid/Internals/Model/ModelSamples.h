#pragma once

#include <memory>

#include "ZedEzedid/Internals/Model/CommonSchema/ZEDECommonSchemaLog.h"
#include "ZedEzedid/Internals/Model/ZEDEAbstractLog.h"
#include "ZedEzedid/Model/ZEDEDevice.h"
#include "tests/ZedEzedid/ManualNow.h"

namespace zedetest {

// A valid device as the tracker makes it on a German-speaking Swiss desktop.
inline std::shared_ptr<zedezedid::ZEDEDevice> sampleDevice() {
    auto device = std::make_shared<zedezedid::ZEDEDevice>();
    device->sdkName = "zedezedid.linux";
    device->sdkVersion = "4.1.1";
    device->model = "20XW";
    device->oemName = "LENOVO";
    device->osName = "Linux";
    device->osVersion = "12";
    device->osBuild = "Debian GNU/Linux 12 (bookworm)";
    device->locale = "zh-Hans_CN";
    device->timeZoneOffset = 345;
    device->screenSize = "1920x1080";
    device->appVersion = "0.1.0";
    device->appBuild = "7";
    device->appNamespace = "org.scrivloom.Scrivloom";
    return device;
}

// Fills the base fields of any log so that it is valid.
template <typename Log>
std::shared_ptr<Log> stamped(std::shared_ptr<Log> log) {
    if (!log->type) {
        log->type = "event";
    }
    log->timestamp = utc(2023, 4, 5, 6, 7, 8, 123);
    log->sid = "session/1";
    log->userId = "alice";
    log->device = sampleDevice();
    return log;
}

}  // namespace zedetest
