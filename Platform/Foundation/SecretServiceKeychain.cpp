#include "Platform/Foundation/SecretServiceKeychain.h"

#include <syslog.h>

#include <cstdlib>

#include "Platform/Foundation/LoadableModule.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/SecretServiceLibrary.h"

namespace platform {
namespace {

using LoadedLibrary = ModuleTable<SecretServiceLibrary>;

// Loaded the first time the service is looked for, and never unloaded; a
// module that cannot be loaded is reported once.
const LoadedLibrary& secretService() {
    static const LoadedLibrary loaded = [] {
        auto module =
            LoadedLibrary::load({SCRIVLOOM_SECRET_SERVICE_INSTALLED, SCRIVLOOM_SECRET_SERVICE_BUILT},
                                kSecretServiceLibrarySymbol);
        if (module.table == nullptr) {
            Log::write(LOG_ERR, "The Secret Service cannot be reached: " + module.failure);
        }
        return module;
    }();
    return loaded;
}

// Runs `call` on the library, or answers Failure without it.
template <typename Call>
KeychainStatus withLibrary(Call call) {
    const SecretServiceLibrary* library = secretService().table;
    return library != nullptr ? call(*library) : KeychainStatus::Failure;
}

}  // namespace

bool SecretServiceKeychain::isAvailable() {
    // Without a session bus there is no service to ask, and the module is
    // not loaded for nothing.
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus) {
        return false;
    }
    const SecretServiceLibrary* library = secretService().table;
    return library != nullptr && library->isAvailable();
}

KeychainStatus SecretServiceKeychain::add(const std::string& service, const std::string& account,
                                          const std::string& secret) {
    return withLibrary(
        [&](const SecretServiceLibrary& library) { return library.add(service, account, secret); });
}

KeychainStatus SecretServiceKeychain::copy(const std::string& service, const std::string& account,
                                           std::string& secret) {
    return withLibrary(
        [&](const SecretServiceLibrary& library) { return library.copy(service, account, secret); });
}

KeychainStatus SecretServiceKeychain::copyWithoutUnlocking(const std::string& service,
                                                           const std::string& account, std::string& secret) {
    return withLibrary([&](const SecretServiceLibrary& library) {
        return library.copyWithoutUnlocking(service, account, secret);
    });
}

KeychainStatus SecretServiceKeychain::remove(const std::string& service, const std::string& account) {
    return withLibrary([&](const SecretServiceLibrary& library) { return library.remove(service, account); });
}

KeychainStatus SecretServiceKeychain::removeAll(const std::string& service) {
    return withLibrary([&](const SecretServiceLibrary& library) { return library.removeAll(service); });
}

}  // namespace platform
