/*
 * Handles the six optional wrapper strings through one table, kFields, that maps each key to the
 * member it reads or writes. JSON writing, equality, archiving and decoding each pass that table
 * to a shared helper, so a field added to the table is covered by all four operations at once.
 */
#include "ZedEzedid/Model/ZEDEWrapperSdk.h"

#include "ZedEzedid/Internals/Util/ZEDEStringFields.h"

namespace zedezedid {
namespace {

// Each entry pairs a key with a pointer to its member; a field left out of this table is skipped
// by every operation below.
const ZEDEStringFields<ZEDEWrapperSdk> kFields = {
    {"wrapperSdkVersion", &ZEDEWrapperSdk::wrapperSdkVersion},
    {"wrapperSdkName", &ZEDEWrapperSdk::wrapperSdkName},
    {"wrapperRuntimeVersion", &ZEDEWrapperSdk::wrapperRuntimeVersion},
    {"liveUpdateReleaseLabel", &ZEDEWrapperSdk::liveUpdateReleaseLabel},
    {"liveUpdateDeploymentKey", &ZEDEWrapperSdk::liveUpdateDeploymentKey},
    {"liveUpdatePackageHash", &ZEDEWrapperSdk::liveUpdatePackageHash},
};

}  // namespace

// Moves each argument into its member, so a caller that passes temporaries makes no extra string
// copies.
ZEDEWrapperSdk::ZEDEWrapperSdk(std::optional<std::string> version, std::optional<std::string> name,
                               std::optional<std::string> runtimeVersion,
                               std::optional<std::string> releaseLabel,
                               std::optional<std::string> deploymentKey,
                               std::optional<std::string> packageHash)
    : wrapperSdkVersion(std::move(version)),
      wrapperSdkName(std::move(name)),
      wrapperRuntimeVersion(std::move(runtimeVersion)),
      liveUpdateReleaseLabel(std::move(releaseLabel)),
      liveUpdateDeploymentKey(std::move(deploymentKey)),
      liveUpdatePackageHash(std::move(packageHash)) {}

void ZEDEWrapperSdk::writeMembers(ZEDEJsonMembers& members) const {
    ZEDEPutStringFields(members, *this, kFields);
}

bool ZEDEWrapperSdk::isEqual(const ZEDECoding& other) const {
    // The cast accepts any ZEDEWrapperSdk, a ZEDEDevice included, so a wrapper compared with a
    // device looks only at the six wrapper fields.
    const auto* wrapper = dynamic_cast<const ZEDEWrapperSdk*>(&other);
    return wrapper && ZEDEStringFieldsEqual(*this, *wrapper, kFields);
}

void ZEDEWrapperSdk::encodeWithCoder(ZEDECoder& coder) const {
    ZEDEEncodeStringFields(*this, coder, kFields);
}

void ZEDEWrapperSdk::initWithCoder(ZEDEDecoder& coder) {
    ZEDEDecodeStringFields(*this, coder, kFields);
}

}  // namespace zedezedid
