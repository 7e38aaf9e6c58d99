#pragma once

#include <QByteArray>
#include <QLoggingCategory>
#include <optional>

// Where the application's diagnostics go. Qt code logs through a category
// named "scrivloom.<area>": the shell's are below, a folder that may not
// include the shell defines its own where it logs. Qt-free code
// (Platform/Foundation, the telemetry, crash and chat libraries) writes to
// platform::Log, which goes to the system log. Both are quiet by default: a
// category shows its warnings and worse, and its information and debug lines
// only when asked for, e.g.
//     QT_LOGGING_RULES="scrivloom.*.info=true" scrivloom
// Standard output and error stay for what the person at the terminal asked
// for (help, --stdin's text, the service client's answers) and for failures
// they must see.
namespace scrivloom {

// Telemetry and crash reporting as the application starts them.
Q_DECLARE_LOGGING_CATEGORY(lcTelemetry)
// The steps of the launch: the notification sign-up, the settings read.
Q_DECLARE_LOGGING_CATEGORY(lcLaunch)
// The services offered to other programs, as the running instance sees them.
Q_DECLARE_LOGGING_CATEGORY(lcServices)
// The global hot keys.
Q_DECLARE_LOGGING_CATEGORY(lcHotKeys)

// Silences what the toolkit and the libraries below the application say on
// their own: the web engine's OpenGL banner at every start, and their
// warnings (a platform plugin without some feature, no web browser found for
// a link), which tell a developer, not the person, what went on; what fails
// for the person is told by the application itself. Critical messages still
// show. Calls after the first do nothing. When QT_LOGGING_RULES is set, the
// rules decide about the libraries' categories as they would without this
// call, except for the banner, which only a rule naming its category
// ("qt.webenginecontext") brings back. It also keeps the web engine's own
// log to fatal messages (see quietWebEngineFlags), so call it before any
// thread exists (it sets the environment) and before the engine starts.
// Main thread.
void quietLibraryMessages();

// The web engine writes its own log (an error of its GPU channel now and
// then, while a page is shown) straight to standard error, past the
// categories above. The value QTWEBENGINE_CHROMIUM_FLAGS needs for that log
// to hold fatal messages only: `flags` with "--log-level=3" added. Nothing
// when no change is needed: the flags already choose a log level or turn the
// engine's logging on, which is the person asking to see it.
std::optional<QByteArray> quietWebEngineFlags(const QByteArray& flags);

}  // namespace scrivloom
