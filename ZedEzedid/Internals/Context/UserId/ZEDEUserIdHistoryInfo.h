/*
 * Declares the user-id history entry that ZEDEHistory<ZEDEUserIdHistoryInfo> keeps: the base's
 * timestamp plus an optional user id, where nullopt means no id was set from that moment on.
 */
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "ZedEzedid/Internals/Context/Device/ZEDEHistoryInfo.h"

namespace zedezedid {

// A user id that held from the timestamp on (archive key "userIdKey").
class ZEDEUserIdHistoryInfo : public ZEDEHistoryInfo {
public:
    static constexpr const char kClassName[] = "ZEDEUserIdHistoryInfo";

    ZEDEUserIdHistoryInfo() = default;
    // The context calls this with the current time and nullopt to make each new launch's entry.
    ZEDEUserIdHistoryInfo(std::optional<Date> timestamp, std::optional<std::string> userId)
        : ZEDEHistoryInfo(timestamp), userId(std::move(userId)) {}

    std::optional<std::string> userId;

    const char* className() const override { return kClassName; }
    bool isEqual(const ZEDECoding& other) const override;
    void encodeWithCoder(ZEDECoder& coder) const override;
    void initWithCoder(ZEDEDecoder& coder) override;
};

}  // namespace zedezedid
