#pragma once

#include "ZedEzedid/ZEDEZedEzedid.h"

namespace scrivloom {

class AppDelegate;

// The keychain account (of the application's keychain service) that holds
// the telemetry app secret; without it telemetry stays off.
inline constexpr char kTelemetryAppSecretAccount[] = "telemetryAppSecret";
// The base URLs telemetry is sent to are settings::telemetryIngestionURL()
// and settings::telemetryDevOzederiroURL(); empty (the default) keeps logs on
// this machine, stored and unsent.

// The telemetry services the application starts, in the order it hands them
// over (the client starts them by their own priority).
zedezedid::ZEDEServiceList telemetryServices();

// Launch step: starts usage telemetry on the main thread when the keychain
// holds the app secret, else only says (one line) that telemetry is off. The
// URL settings become the client's endpoints; a setting that is no https
// address (nor http on this machine) is reported once and leaves logs unsent.
void startTelemetry(AppDelegate& delegate);

}  // namespace scrivloom
