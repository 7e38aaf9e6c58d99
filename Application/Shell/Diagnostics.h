#pragma once

#include <QLoggingCategory>

// Where the application's diagnostics go. Qt code logs through a category
// named "scrivloom.<area>" (below); Qt-free code (Platform/Foundation, the
// telemetry, crash and chat libraries) writes to platform::Log, which goes to
// the system log. Both are quiet by default: a category shows its warnings and
// worse, and its information and debug lines only when asked for, e.g.
//     QT_LOGGING_RULES="scrivloom.*.info=true" scrivloom
// Standard output and error stay for what the person at the terminal asked
// for (help, --stdin's text, the service client's answers), for failures
// they must see, and for the notification sign-up's notices, which
// report its outcome there.
namespace scrivloom {

// Telemetry and crash reporting as the application starts them.
Q_DECLARE_LOGGING_CATEGORY(lcTelemetry)

// Silences what the libraries below the application announce at every start
// (the web engine's OpenGL banner). Calls after the first do nothing; logging
// rules that name the banner's category ("qt.webenginecontext") still win.
// Main thread.
void quietLibraryBanners();

}  // namespace scrivloom
