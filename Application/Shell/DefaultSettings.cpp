/*
 * Reads the bundled "Defaults" property list and registers its dictionary as the defaults of the
 * standard user defaults. It then compares each registered key with the value now stored under it,
 * and warns on the launch category when their kinds differ. A resource that cannot be found,
 * cannot be read, or has a top level other than a dictionary is never registered or checked. It
 * gives one warning and false instead.
 */
#include "Application/Shell/DefaultSettings.h"

#include <string>
#include <string_view>

#include "Application/Shell/Diagnostics.h"
#include "Platform/AppKit/Bundle.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/UserDefaults.h"

namespace scrivloom {

namespace {

// Booleans, integers and reals all count as "a number". A setting stored as 1 beside a default of
// true is therefore not reported. Any kind not listed falls through to "data".
const char* kindName(const platform::PlistValue& value) {
    if (value.is<bool>() || value.is<std::int64_t>() || value.is<double>()) {
        return "a number";
    }
    if (value.is<std::string>()) {
        return "text";
    }
    if (value.is<platform::PlistArray>()) {
        return "a list";
    }
    if (value.is<platform::PlistDict>()) {
        return "a dictionary";
    }
    if (value.is<platform::PlistDate>()) {
        return "a date";
    }
    return "data";
}

// A setting stored as another kind of value than its default cannot mean
// what the user wanted; they hear about it once per launch, and the stored
// value is kept so that nothing they set is lost.
void reportMistypedSettings(const platform::PlistDict& registered) {
    const auto current = platform::UserDefaults::standard().dictionaryRepresentation();
    for (const auto& [key, registeredValue] : registered) {
        const auto stored = current.find(key);
        // A key with nothing in the current representation has nothing to compare, so it is
        // skipped.
        if (stored == current.end()) {
            continue;
        }
        const char* expected = kindName(registeredValue);
        const char* found = kindName(stored->second);
        // This compares the characters, not the pointers to the literals.
        if (std::string_view(expected) != found) {
            qCWarning(lcLaunch, "the setting \"%s\" holds %s where %s belongs.", key.c_str(), found,
                      expected);
        }
    }
}

}  // namespace

bool registerDefaultSettings() {
    const auto path = platform::Bundle::pathForResource(QStringLiteral("Defaults"), QStringLiteral("plist"));
    std::string error;
    // With no path, the reader is never called and the error stays empty.
    const auto value = path ? platform::PropertyList::readFile(path->toStdString(), &error) : std::nullopt;
    const platform::PlistDict* defaults = value ? value->get<platform::PlistDict>() : nullptr;
    if (defaults == nullptr) {
        const std::string why =
            path ? path->toStdString() + (error.empty() ? "" : ": " + error) : "Defaults.plist is missing";
        qCWarning(lcLaunch, "the default settings could not be read (%s); built-in defaults apply.",
                  why.c_str());
        return false;
    }
    // Registration comes first. The check that follows only warns, and leaves every stored value
    // as it is.
    platform::UserDefaults::standard().registerDefaults(*defaults);
    reportMistypedSettings(*defaults);
    return true;
}

}  // namespace scrivloom
