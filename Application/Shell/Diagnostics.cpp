#include "Application/Shell/Diagnostics.h"

#include <QByteArray>
#include <cstring>

namespace scrivloom {

// Warnings and worse only, unless QT_LOGGING_RULES asks for more.
Q_LOGGING_CATEGORY(lcTelemetry, "scrivloom.telemetry", QtWarningMsg)

namespace {

constexpr char kBannerCategory[] = "qt.webenginecontext";

QLoggingCategory::CategoryFilter& rulesFilter() {
    static QLoggingCategory::CategoryFilter filter = nullptr;
    return filter;
}

// Applies the rules first, then turns the banner's information off, unless
// the person's own rules name that category. While the filter is being
// installed the rules filter is not known yet; the categories of that moment
// already follow the rules then.
void withoutBanners(QLoggingCategory* category) {
    if (rulesFilter() != nullptr) {
        rulesFilter()(category);
    }
    static const bool named = qgetenv("QT_LOGGING_RULES").contains(kBannerCategory);
    if (!named && std::strcmp(category->categoryName(), kBannerCategory) == 0) {
        category->setEnabled(QtInfoMsg, false);
        category->setEnabled(QtDebugMsg, false);
    }
}

}  // namespace

void quietLibraryBanners() {
    // A filter rather than a rule, so rules set elsewhere (tests, tools) stay.
    if (rulesFilter() == nullptr) {
        rulesFilter() = QLoggingCategory::installFilter(&withoutBanners);
    }
}

}  // namespace scrivloom
