#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ZedEzedid/Internals/Util/ZEDECoding.h"
#include "ZedEzedid/Model/ZEDEDevice.h"

namespace zedezedid {

// One entry of a history kept over launches (devices, sessions, user ids):
// what held from `timestamp` on.
class ZEDEHistoryInfo : public ZEDECoding {
public:
    static constexpr const char kClassName[] = "ZEDEHistoryInfo";

    ZEDEHistoryInfo() = default;
    explicit ZEDEHistoryInfo(std::optional<Date> timestamp) : timestamp(timestamp) {}

    std::optional<Date> timestamp;

    const char* className() const override { return kClassName; }
    bool isEqual(const ZEDECoding& other) const override;
    // Archive key "timestampKey".
    void encodeWithCoder(ZEDECoder& coder) const override;
    void initWithCoder(ZEDEDecoder& coder) override;
};

// A session id that held from the timestamp on (archive key "sessionIdKey").
class ZEDESessionHistoryInfo : public ZEDEHistoryInfo {
public:
    static constexpr const char kClassName[] = "ZEDESessionHistoryInfo";

    ZEDESessionHistoryInfo() = default;
    ZEDESessionHistoryInfo(std::optional<Date> timestamp, std::optional<std::string> sessionId)
        : ZEDEHistoryInfo(timestamp), sessionId(std::move(sessionId)) {}

    std::optional<std::string> sessionId;

    const char* className() const override { return kClassName; }
    bool isEqual(const ZEDECoding& other) const override;
    void encodeWithCoder(ZEDECoder& coder) const override;
    void initWithCoder(ZEDEDecoder& coder) override;
};

// A session entry whose session id is not archived (only the timestamp is).
class ZEDETestSessionInfo : public ZEDEHistoryInfo {
public:
    static constexpr const char kClassName[] = "ZEDETestSessionInfo";

    ZEDETestSessionInfo() = default;
    ZEDETestSessionInfo(std::optional<Date> timestamp, std::optional<std::string> sessionId)
        : ZEDEHistoryInfo(timestamp), sessionId(std::move(sessionId)) {}

    std::optional<std::string> sessionId;

    const char* className() const override { return kClassName; }
    bool isEqual(const ZEDECoding& other) const override;
};

// A device description that held from the timestamp on (archive key "deviceKey").
class ZEDEDeviceHistoryInfo : public ZEDEHistoryInfo {
public:
    static constexpr const char kClassName[] = "ZEDEDeviceHistoryInfo";

    ZEDEDeviceHistoryInfo() = default;
    ZEDEDeviceHistoryInfo(std::optional<Date> timestamp, std::shared_ptr<ZEDEDevice> device)
        : ZEDEHistoryInfo(timestamp), device(std::move(device)) {}

    std::shared_ptr<ZEDEDevice> device;

    const char* className() const override { return kClassName; }
    bool isEqual(const ZEDECoding& other) const override;
    void encodeWithCoder(ZEDECoder& coder) const override;
    void initWithCoder(ZEDEDecoder& coder) override;
};

}  // namespace zedezedid
