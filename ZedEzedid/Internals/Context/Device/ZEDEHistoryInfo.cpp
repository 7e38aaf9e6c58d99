/*
 * Gives history entries equality and archiving. Each subclass's isEqual first checks that the
 * other object has its own dynamic type, then lets the base compare timestamps, then compares its
 * own field. Encoding and decoding run the base first, so "timestampKey" and the subclass key go
 * into the same archive record. ZEDETestSessionInfo overrides only isEqual, so only its timestamp
 * is archived.
 */
#include "ZedEzedid/Internals/Context/Device/ZEDEHistoryInfo.h"

#include "ZedEzedid/Internals/Util/ZEDECoder.h"

namespace zedezedid {

bool ZEDEHistoryInfo::isEqual(const ZEDECoding& other) const {
    // This cast also succeeds for every subclass, so the base version compares timestamps alone.
    const auto* info = dynamic_cast<const ZEDEHistoryInfo*>(&other);
    return info && timestamp == info->timestamp;
}

void ZEDEHistoryInfo::encodeWithCoder(ZEDECoder& coder) const {
    coder.encodeDate("timestampKey", timestamp);
}

void ZEDEHistoryInfo::initWithCoder(ZEDEDecoder& coder) {
    timestamp = coder.decodeDate("timestampKey");
}

bool ZEDESessionHistoryInfo::isEqual(const ZEDECoding& other) const {
    const auto* info = dynamic_cast<const ZEDESessionHistoryInfo*>(&other);
    return info && ZEDEHistoryInfo::isEqual(other) && sessionId == info->sessionId;
}

void ZEDESessionHistoryInfo::encodeWithCoder(ZEDECoder& coder) const {
    ZEDEHistoryInfo::encodeWithCoder(coder);
    coder.encodeString("sessionIdKey", sessionId);
}

void ZEDESessionHistoryInfo::initWithCoder(ZEDEDecoder& coder) {
    ZEDEHistoryInfo::initWithCoder(coder);
    sessionId = coder.decodeString("sessionIdKey");
}

bool ZEDETestSessionInfo::isEqual(const ZEDECoding& other) const {
    const auto* info = dynamic_cast<const ZEDETestSessionInfo*>(&other);
    return info && ZEDEHistoryInfo::isEqual(other) && sessionId == info->sessionId;
}

bool ZEDEDeviceHistoryInfo::isEqual(const ZEDECoding& other) const {
    const auto* info = dynamic_cast<const ZEDEDeviceHistoryInfo*>(&other);
    // The devices are compared with ZEDEObjectsEqual, not by pointer identity.
    return info && ZEDEHistoryInfo::isEqual(other) && ZEDEObjectsEqual(device, info->device);
}

void ZEDEDeviceHistoryInfo::encodeWithCoder(ZEDECoder& coder) const {
    ZEDEHistoryInfo::encodeWithCoder(coder);
    coder.encodeObject("deviceKey", device);
}

void ZEDEDeviceHistoryInfo::initWithCoder(ZEDEDecoder& coder) {
    ZEDEHistoryInfo::initWithCoder(coder);
    device = coder.decodeObject<ZEDEDevice>("deviceKey");
}

}  // namespace zedezedid
