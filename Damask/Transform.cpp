/*
 * Builds case transforms and turns each into a text function; locale kinds carry their locale id,
 * and custom kinds hold one shared function.
 */
#include "Damask/Transform.h"

#include <utility>

#include "Platform/Text/CaseMapping.h"

namespace damask {

Transform Transform::lowercaseWithLocale(std::string locale) {
    Transform transform(Kind::lowercaseWithLocale);
    transform.locale_ = std::move(locale);
    return transform;
}

Transform Transform::uppercaseWithLocale(std::string locale) {
    Transform transform(Kind::uppercaseWithLocale);
    transform.locale_ = std::move(locale);
    return transform;
}

Transform Transform::capitalizedWithLocale(std::string locale) {
    Transform transform(Kind::capitalizedWithLocale);
    transform.locale_ = std::move(locale);
    return transform;
}

Transform Transform::custom(Function function) {
    Transform transform(Kind::custom);
    // std::function has no equality, so holding it behind a shared pointer lets the defaulted
    // operator== compare custom transforms by pointer.
    transform.custom_ = std::make_shared<const Function>(std::move(function));
    return transform;
}

Transform::Function Transform::textFunction() const {
    switch (kind_) {
        case Kind::lowercase:
            return [](const QString& text) { return platform::lowercased(text); };
        case Kind::uppercase:
            return [](const QString& text) { return platform::uppercased(text); };
        case Kind::capitalized:
            return [](const QString& text) { return platform::capitalized(text); };
        case Kind::lowercaseWithLocale:
            // The locale is captured by value, so the returned function stays valid after this
            // Transform is destroyed.
            return [locale = locale_](const QString& text) {
                return platform::lowercased(text, locale.c_str());
            };
        case Kind::uppercaseWithLocale:
            return [locale = locale_](const QString& text) {
                return platform::uppercased(text, locale.c_str());
            };
        case Kind::capitalizedWithLocale:
            return [locale = locale_](const QString& text) {
                return platform::capitalized(text, locale.c_str());
            };
        case Kind::custom:
            // Capturing the shared pointer keeps the stored function alive as long as the returned
            // function lives.
            return [function = custom_](const QString& text) { return (*function)(text); };
    }
    // Reached only when the kind holds a value outside the enumerators; the text is returned
    // unchanged.
    return [](const QString& text) { return text; };
}

}  // namespace damask
