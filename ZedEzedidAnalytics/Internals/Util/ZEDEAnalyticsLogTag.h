#pragma once

namespace zedezedid {

// The tag of every message of usage telemetry.
inline constexpr const char kZEDEAnalyticsLogTag[] = "ZedEzedidAnalytics";

}  // namespace zedezedid
