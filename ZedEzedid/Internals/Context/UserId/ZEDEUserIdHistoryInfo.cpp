/*
 * Makes a user-id entry equal only to another ZEDEUserIdHistoryInfo with the same timestamp and
 * user id. It archives the base's "timestampKey" first, then the id under "userIdKey".
 */
#include "ZedEzedid/Internals/Context/UserId/ZEDEUserIdHistoryInfo.h"

#include "ZedEzedid/Internals/Util/ZEDECoder.h"

namespace zedezedid {

bool ZEDEUserIdHistoryInfo::isEqual(const ZEDECoding& other) const {
    const auto* info = dynamic_cast<const ZEDEUserIdHistoryInfo*>(&other);
    return info && ZEDEHistoryInfo::isEqual(other) && userId == info->userId;
}

void ZEDEUserIdHistoryInfo::encodeWithCoder(ZEDECoder& coder) const {
    ZEDEHistoryInfo::encodeWithCoder(coder);
    coder.encodeString("userIdKey", userId);
}

void ZEDEUserIdHistoryInfo::initWithCoder(ZEDEDecoder& coder) {
    ZEDEHistoryInfo::initWithCoder(coder);
    userId = coder.decodeString("userIdKey");
}

}  // namespace zedezedid
