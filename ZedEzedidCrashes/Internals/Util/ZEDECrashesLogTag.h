#pragma once

namespace zedezedid {

// The tag of every message of the crash service.
inline constexpr const char kZEDECrashesLogTag[] = "ZedEzedidCrashes";

}  // namespace zedezedid
