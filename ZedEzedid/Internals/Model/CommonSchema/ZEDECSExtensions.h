#pragma once

#include <memory>

#include "ZedEzedid/Internals/Model/CommonSchema/ZEDECSTextExtensions.h"
#include "ZedEzedid/Internals/Model/CommonSchema/ZEDEMetadataExtension.h"
#include "ZedEzedid/Internals/Model/CommonSchema/ZEDEProtocolExtension.h"
#include "ZedEzedid/Internals/Model/CommonSchema/ZEDESDKExtension.h"
#include "ZedEzedid/Internals/Util/ZEDECoding.h"

namespace zedezedid {

// The extensions of a Common Schema log, each optional. JSON members and
// archive keys: "metadata", "protocol", "user", "device", "os", "app", "net",
// "sdk", "loc", in that order; an extension with nothing to say leaves no
// member, and an empty container gives {}.
class ZEDECSExtensions : public ZEDESerializableObject {
public:
    static constexpr const char kClassName[] = "ZEDECSExtensions";

    std::shared_ptr<ZEDEMetadataExtension> metadataExt;
    std::shared_ptr<ZEDEProtocolExtension> protocolExt;
    std::shared_ptr<ZEDEUserExtension> userExt;
    std::shared_ptr<ZEDEDeviceExtension> deviceExt;
    std::shared_ptr<ZEDEOSExtension> osExt;
    std::shared_ptr<ZEDEAppExtension> appExt;
    std::shared_ptr<ZEDENetExtension> netExt;
    std::shared_ptr<ZEDESDKExtension> sdkExt;
    std::shared_ptr<ZEDELocExtension> locExt;

    const char* className() const override { return kClassName; }
    ZEDEJson serializeToDictionary() const override;
    // Every present extension must be valid; the first that is not is
    // reported by its property name ("metadataExt" ... "locExt").
    bool isValid() const override;
    bool isEqual(const ZEDECoding& other) const override;
    void encodeWithCoder(ZEDECoder& coder) const override;
    void initWithCoder(ZEDEDecoder& coder) override;
};

}  // namespace zedezedid
