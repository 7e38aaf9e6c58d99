#include "Application/Shell/Diagnostics.h"

#include <QByteArray>
#include <cstring>

namespace scrivloom {

// Warnings and worse only, unless QT_LOGGING_RULES asks for more.
Q_LOGGING_CATEGORY(lcTelemetry, "scrivloom.telemetry", QtWarningMsg)
Q_LOGGING_CATEGORY(lcLaunch, "scrivloom.launch", QtWarningMsg)
Q_LOGGING_CATEGORY(lcServices, "scrivloom.services", QtWarningMsg)
Q_LOGGING_CATEGORY(lcHotKeys, "scrivloom.hotkeys", QtWarningMsg)

namespace {

constexpr char kBannerCategory[] = "qt.webenginecontext";
constexpr char kWebEngineFlagsVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";
constexpr char kWebEngineLogLevel[] = "--log-level=";
constexpr char kWebEngineLogging[] = "--enable-logging";
// Fatal messages only.
constexpr char kWebEngineQuietLogLevel[] = "--log-level=3";

QLoggingCategory::CategoryFilter& rulesFilter() {
    static QLoggingCategory::CategoryFilter filter = nullptr;
    return filter;
}

bool isApplicationCategory(const char* name) {
    return std::strncmp(name, "scrivloom.", std::strlen("scrivloom.")) == 0;
}

// Applies the rules first, then turns off the banner's information, unless
// the person's own rules name that category, and the libraries' debug,
// information and warnings (the uncategorised "default" among them), unless
// the person set rules. While the filter is being installed the rules filter
// is not known yet; the categories of that moment already follow the rules
// then.
void quietLibraries(QLoggingCategory* category) {
    if (rulesFilter() != nullptr) {
        rulesFilter()(category);
    }
    static const QByteArray rules = qgetenv("QT_LOGGING_RULES");
    if (!rules.contains(kBannerCategory) && std::strcmp(category->categoryName(), kBannerCategory) == 0) {
        category->setEnabled(QtInfoMsg, false);
        category->setEnabled(QtDebugMsg, false);
    }
    if (rules.isEmpty() && !isApplicationCategory(category->categoryName())) {
        category->setEnabled(QtDebugMsg, false);
        category->setEnabled(QtInfoMsg, false);
        category->setEnabled(QtWarningMsg, false);
    }
}

}  // namespace

void quietLibraryMessages() {
    // A filter rather than a rule, so rules set elsewhere (tests, tools) stay.
    if (rulesFilter() == nullptr) {
        rulesFilter() = QLoggingCategory::installFilter(&quietLibraries);
        if (const auto flags = quietWebEngineFlags(qgetenv(kWebEngineFlagsVariable))) {
            qputenv(kWebEngineFlagsVariable, *flags);
        }
    }
}

std::optional<QByteArray> quietWebEngineFlags(const QByteArray& flags) {
    for (const QByteArray& flag : flags.simplified().split(' ')) {
        if (flag.startsWith(kWebEngineLogLevel) || flag == kWebEngineLogging ||
            flag.startsWith(QByteArray(kWebEngineLogging) + '=')) {
            return std::nullopt;
        }
    }
    // The person's own flags stay as they were written.
    const QByteArray given = flags.trimmed();
    return given.isEmpty() ? QByteArray(kWebEngineQuietLogLevel) : given + ' ' + kWebEngineQuietLogLevel;
}

}  // namespace scrivloom
