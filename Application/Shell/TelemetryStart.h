#pragma once

#include <string>

#include "Platform/Foundation/Keychain.h"
#include "ZedEzedid/ZEDEZedEzedid.h"

class QObject;

namespace scrivloom {

// The keychain account (of the application's keychain service) that holds
// the telemetry app secret; without it telemetry stays off.
inline constexpr char kTelemetryAppSecretAccount[] = "telemetryAppSecret";
// The base URLs telemetry is sent to are settings::telemetryIngestionURL()
// and settings::telemetryDevOzederiroURL(); empty (the default) keeps logs on
// this machine, stored and unsent.

// The telemetry services the application starts, in the order it hands them
// over (the client starts them by their own priority).
zedezedid::ZEDEServiceList telemetryServices();

// Launch step: reads the app secret from the keychain on a global queue and
// returns at once, so the window never waits for the keychain; once the
// secret is read, telemetry starts on the main thread (below). The read
// never asks a locked keyring to unlock: a prompt nobody asked for would come
// up before the window and take the keys meant for the note, so a keyring
// locked at start leaves telemetry off for the run. `delegate` is the
// application delegate the client is told of; nothing starts when it is gone
// by the time the secret is read.
void startTelemetry(QObject& delegate);

// Starts usage telemetry with the secret the keychain answered (`status`),
// else only says (one line) why telemetry is off. The URL settings become the
// client's endpoints; a setting that is no https address (nor http on this
// machine) is reported once and leaves logs unsent. Main thread.
void startTelemetry(QObject& delegate, platform::KeychainStatus status, const std::string& secret);

// Waits until the logs telemetry was handed so far are in its store; nothing
// when telemetry did not start. For the end of the run: the process ends
// without taking the client apart, whose end would have waited for them, and
// a start that came late (the keychain answers when it can) leaves the first
// logs little time. Main thread.
void waitForTelemetryLogs();

}  // namespace scrivloom
