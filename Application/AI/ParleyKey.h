#pragma once

#include <string>

#include "Platform/Foundation/Keychain.h"

namespace scrivloom {

// The user's key for the chat-completion service, kept in the keychain (never
// in the settings file, a log or a command line). A key that an older version
// left in settings::parleyKey() is moved into the keychain on first read
// and removed from the settings.
//
// Reads it into `key`: Success; ItemNotFound when none is stored; Failure when
// the keychain could not be read, as when the user refuses to unlock a locked
// keyring. Reading may put up the keyring's unlock prompt and wait for the
// user, so code on the main thread calls it from a worker.
platform::KeychainStatus readParleyKey(std::string& key);
// Stores the key the user entered (the preferences' key field); an empty text
// removes it. False when the keychain could not take it.
bool setParleyKey(const std::string& key);

// The service's host from settings::parleyHost(), so any service that speaks
// the same protocol can be used; the client's default host when it is empty.
std::string parleyHost();
// The host the requests go to: parleyHost(), or, for a value given as an https
// URL ("https://chat.example.org:8443/v1"), that URL's host and port. Its path
// may only name the API root that every request's path begins with ("/v1"),
// since requests cannot go below another path. A value of any other form is
// handed on as it is, for the client to report as no valid host.
std::string parleyRequestHost();

}  // namespace scrivloom
