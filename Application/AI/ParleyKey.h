#pragma once

#include <optional>
#include <string>

namespace scrivloom {

// The user's key for the chat-completion service, kept in the keychain (never
// in the settings file, a log or a command line). A key that an older version
// left under the "parleyKey" setting is moved into the keychain on first read
// and removed from the settings.
std::optional<std::string> parleyKey();
// Stores the key the user entered (the preferences' key field); an empty text
// removes it. False when the keychain could not take it.
bool setParleyKey(const std::string& key);

// The service's host from the "parleyHost" setting, so any service that speaks
// the same protocol can be used; the client's default host when it is empty.
std::string parleyHost();

inline constexpr const char* kParleyKeySetting = "parleyKey";
inline constexpr const char* kParleyHostSetting = "parleyHost";

}  // namespace scrivloom
