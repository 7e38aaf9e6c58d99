#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/Foundation/PropertyList.h"

namespace platform {

// Settings with two domains: the registration domain (defaults registered at
// start, never written) and the persistent domain (what the user changed, kept
// in an XML property list). A value set in the persistent domain hides the
// registered one. Typed getters convert the way users of settings expect:
// true reads as integer 1, the string "12" as integer 12, missing as 0/""/false.
// Safe to use from any thread; observers run on the thread that changed the value.
class UserDefaults {
public:
    // The application's settings file, "Defaults.plist" in
    // $XDG_CONFIG_HOME/org.scrivloom.Scrivloom/ (~/.config when unset).
    static UserDefaults& standard();
    // Forgets the shared instance so the next standard() reads the file again
    // (tests that play a second start of the application).
    static void resetStandard();

    explicit UserDefaults(std::filesystem::path file);

    void registerDefaults(const PlistDict& defaults);

    std::optional<PlistValue> objectForKey(const std::string& key) const;
    std::int64_t integerForKey(const std::string& key) const;
    double doubleForKey(const std::string& key) const;
    bool boolForKey(const std::string& key) const;
    // Strings, and numbers as their decimal text; nothing for other types.
    std::optional<std::string> stringForKey(const std::string& key) const;

    void setValue(const PlistValue& value, const std::string& key);
    void setInteger(std::int64_t value, const std::string& key) { setValue(PlistValue(value), key); }
    void setBool(bool value, const std::string& key) { setValue(PlistValue(value), key); }
    void setDouble(double value, const std::string& key) { setValue(PlistValue(value), key); }
    void setString(const std::string& value, const std::string& key) { setValue(PlistValue(value), key); }
    void removeObject(const std::string& key);

    // Runs `callback` after every change of `key` (set or removed). The
    // observation lasts as long as the returned token is kept.
    using ObservationToken = std::shared_ptr<void>;
    [[nodiscard]] ObservationToken observe(const std::string& key, std::function<void()> callback);

    const std::filesystem::path& file() const { return file_; }

private:
    struct Observer;
    void load();
    void persist();
    void notify(const std::string& key);

    std::filesystem::path file_;
    mutable std::recursive_mutex mutex_;
    PlistDict registered_;
    PlistDict persistent_;
    std::vector<std::weak_ptr<Observer>> observers_;
};

}  // namespace platform
