#include <cstring>

#include "ZedEzedid/Internals/Util/ZEDEUtility.h"

namespace zedezedid {
namespace {

// The client's identity as a fixed record in a read-only section of its own,
// so tools can read the name and version from the program file without
// running it: a format byte, then name, version and build, 32 bytes each,
// zero-padded.
struct IdentityRecord {
    unsigned char format;
    char name[32];
    char version[32];
    char build[32];
};
static_assert(sizeof(IdentityRecord) == 97);

[[gnu::section("zedezedid_identity"), gnu::used]] const IdentityRecord kIdentity = {1, "zedezedid.linux",
                                                                                    "4.1.1", "1"};

std::string field(const char (&text)[32]) {
    return std::string(text, strnlen(text, sizeof text));
}

}  // namespace

std::string ZEDEUtility::sdkName() {
    return field(kIdentity.name);
}

std::string ZEDEUtility::sdkVersion() {
    return field(kIdentity.version);
}

}  // namespace zedezedid
