/*
 * Holds the named-style registry and two process-wide settings: the shared registry and the
 * handler that is told about missing names. Both live in function-local statics created on first
 * use, and the setters overwrite those statics in place.
 */
#include "Damask/NamedStyles.h"

#include <mutex>
#include <utility>

#include "Damask/MisuseLog.h"

namespace damask {

namespace {

// shared() returns a copy of this pointer, so a caller holding the old registry keeps it after
// setShared.
std::shared_ptr<NamedStyles>& sharedStorage() {
    static std::shared_ptr<NamedStyles> registry =
        std::make_shared<NamedStyles>(std::map<QString, StringStyle>{});
    return registry;
}

NamedStyles::Handler& handlerStorage() {
    static NamedStyles::Handler handler = [](const QString& name) {
        logMisuse(QStringLiteral("Requesting unregistered style ") + name);
    };
    return handler;
}

}  // namespace

NamedStyles::NamedStyles(std::map<QString, StringStyle> styles) : styles(std::move(styles)) {}

void NamedStyles::addStyle(const StringStyle& style, const QString& name) {
    styles.insert_or_assign(name, style);
}

std::optional<StringStyle> NamedStyles::styleNamed(const QString& name) const {
    const auto found = styles.find(name);
    if (found != styles.end()) {
        return found->second;
    }
    // The handler is fetched as a copy for this call; replacing it affects later lookups only.
    unregisteredStyleHandler()(name);
    return std::nullopt;
}

std::shared_ptr<NamedStyles> NamedStyles::shared() {
    return sharedStorage();
}

void NamedStyles::setShared(std::shared_ptr<NamedStyles> registry) {
    sharedStorage() = std::move(registry);
}

NamedStyles::Handler NamedStyles::unregisteredStyleHandler() {
    return handlerStorage();
}

void NamedStyles::setUnregisteredStyleHandler(Handler handler) {
    handlerStorage() = std::move(handler);
}

}  // namespace damask
