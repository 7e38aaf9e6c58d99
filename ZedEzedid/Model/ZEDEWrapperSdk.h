#pragma once

#include <optional>
#include <string>

#include "ZedEzedid/Internals/Util/ZEDECoding.h"

namespace zedezedid {

// The framework wrapped around the client, if any; every field optional. Its
// fields are also part of each device description.
class ZEDEWrapperSdk : public ZEDEJsonObjectModel {
public:
    static constexpr const char kClassName[] = "ZEDEWrapperSdk";

    ZEDEWrapperSdk() = default;
    ZEDEWrapperSdk(std::optional<std::string> wrapperSdkVersion, std::optional<std::string> wrapperSdkName,
                   std::optional<std::string> wrapperRuntimeVersion,
                   std::optional<std::string> liveUpdateReleaseLabel,
                   std::optional<std::string> liveUpdateDeploymentKey,
                   std::optional<std::string> liveUpdatePackageHash);

    std::optional<std::string> wrapperSdkVersion;
    std::optional<std::string> wrapperSdkName;
    std::optional<std::string> wrapperRuntimeVersion;
    std::optional<std::string> liveUpdateReleaseLabel;
    std::optional<std::string> liveUpdateDeploymentKey;
    std::optional<std::string> liveUpdatePackageHash;

    const char* className() const override { return kClassName; }
    // Always valid.
    bool isValid() const override { return true; }
    // Equal to any wrapper (a device too) with the same six fields.
    bool isEqual(const ZEDECoding& other) const override;
    void encodeWithCoder(ZEDECoder& coder) const override;
    void initWithCoder(ZEDEDecoder& coder) override;

protected:
    // The six fields under their own names, each when present.
    void writeMembers(ZEDEJsonMembers& members) const override;
};

}  // namespace zedezedid
