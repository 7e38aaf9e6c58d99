#pragma once

#include <cstdint>
#include <functional>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>

namespace zedezedid {

// Severity of a diagnostic; a higher number is more severe. The current level
// is the least severe one the default handler prints; None prints nothing.
enum class ZEDELogLevel : unsigned {
    Verbose = 2,
    Debug = 3,
    Info = 4,
    Warning = 5,
    Error = 6,
    Assert = 7,
    None = 99,
};

// The tag of every message of the telemetry core.
inline constexpr const char kZEDELogTag[] = "ZedEzedid";

// Builds the text of one message; called only when the message is printed.
using ZEDELogMessageProvider = std::function<std::string()>;
// A log handler gets the message builder, the level, the tag and the call site
// (file, function, line). It runs synchronously on the logging thread.
using ZEDELogHandler =
    std::function<void(const ZEDELogMessageProvider& message, ZEDELogLevel level, const std::string& tag,
                       const char* file, const char* function, std::uint32_t line)>;

// The one channel through which the telemetry classes report diagnostics.
// Every operation may be called from any thread.
class ZEDELogger {
public:
    // Hands the message to the installed handler; with no handler nothing
    // happens. The logger itself does not filter by level, so a replaced
    // handler sees every message.
    static void logMessage(const ZEDELogMessageProvider& message, ZEDELogLevel level, const std::string& tag,
                           const char* file, const char* function, std::uint32_t line);

    // Assert until changed. Setting it marks the level as chosen by the user.
    static ZEDELogLevel currentLogLevel();
    static void setCurrentLogLevel(ZEDELogLevel level);

    // The default handler until replaced; an empty handler silences the
    // logger. Setting it marks the level as chosen by the user.
    static ZEDELogHandler logHandler();
    static void setLogHandler(ZEDELogHandler handler);

    // Whether the application chose the level (or the handler) itself; start-up
    // lowers the level to Warning only when it did not.
    static bool isUserDefinedLogLevel();
    static void setIsUserDefinedLogLevel(bool userDefined);

    // The handler installed at start: drops messages below the current level
    // and at level None, and writes "[tag] LEVEL: function/line message" to the
    // platform log.
    static ZEDELogHandler defaultHandler();
};

// Call-site helpers: the message is a callable returning the text, run only
// when printed; the source location is filled in by the compiler.
template <typename Message>
void ZEDELog(ZEDELogLevel level, const std::string& tag, Message&& message,
             const std::source_location& where = std::source_location::current()) {
    ZEDELogger::logMessage(ZEDELogMessageProvider(std::forward<Message>(message)), level, tag,
                           where.file_name(), where.function_name(), where.line());
}

#define ZEDE_DEFINE_LOG_HELPER(name, level)                                          \
    template <typename Message>                                                      \
    void name(const std::string& tag, Message&& message,                             \
              const std::source_location& where = std::source_location::current()) { \
        ZEDELog(level, tag, std::forward<Message>(message), where);                  \
    }
ZEDE_DEFINE_LOG_HELPER(ZEDELogVerbose, ZEDELogLevel::Verbose)
ZEDE_DEFINE_LOG_HELPER(ZEDELogDebug, ZEDELogLevel::Debug)
ZEDE_DEFINE_LOG_HELPER(ZEDELogInfo, ZEDELogLevel::Info)
ZEDE_DEFINE_LOG_HELPER(ZEDELogWarning, ZEDELogLevel::Warning)
ZEDE_DEFINE_LOG_HELPER(ZEDELogError, ZEDELogLevel::Error)
ZEDE_DEFINE_LOG_HELPER(ZEDELogAssert, ZEDELogLevel::Assert)
#undef ZEDE_DEFINE_LOG_HELPER

}  // namespace zedezedid
