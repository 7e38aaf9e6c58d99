#include "Platform/Foundation/SecretServiceKeychain.h"

#include <libsecret/secret.h>

#include <cstdlib>

namespace platform {
namespace {

const SecretSchema* schema() {
    static const SecretSchema kSchema = {"org.scrivloom.Scrivloom.Keychain",
                                         SECRET_SCHEMA_NONE,
                                         {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {nullptr, {}}},
                                         0,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr};
    return &kSchema;
}

// Frees a GError and tells whether there was one.
bool failed(GError* error) {
    if (!error) {
        return false;
    }
    g_error_free(error);
    return true;
}

}  // namespace

bool SecretServiceKeychain::isAvailable() {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus) {
        return false;
    }
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (failed(error) || !service) {
        return false;
    }
    g_object_unref(service);
    return true;
}

KeychainStatus SecretServiceKeychain::add(const std::string& service, const std::string& account,
                                          const std::string& secret) {
    std::string existing;
    const auto found = copy(service, account, existing);
    if (found != KeychainStatus::ItemNotFound) {
        return found == KeychainStatus::Success ? KeychainStatus::DuplicateItem : found;
    }
    GError* error = nullptr;
    const std::string label = service + " " + account;
    const gboolean stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                       secret.c_str(), nullptr, &error, "service",
                                                       service.c_str(), "account", account.c_str(), nullptr);
    return failed(error) || !stored ? KeychainStatus::Failure : KeychainStatus::Success;
}

KeychainStatus SecretServiceKeychain::copy(const std::string& service, const std::string& account,
                                           std::string& secret) {
    // A search rather than a lookup: a lookup answers "nothing" both when no
    // item matches and when the item stayed locked because the user refused
    // to unlock the keyring, and the second is no missing item.
    GError* error = nullptr;
    GList* items = secret_password_search_sync(schema(), SECRET_SEARCH_UNLOCK, nullptr, &error, "service",
                                               service.c_str(), "account", account.c_str(), nullptr);
    if (failed(error)) {
        g_list_free_full(items, g_object_unref);
        return KeychainStatus::Failure;
    }
    if (!items) {
        return KeychainStatus::ItemNotFound;
    }
    SecretValue* value =
        secret_retrievable_retrieve_secret_sync(SECRET_RETRIEVABLE(items->data), nullptr, &error);
    g_list_free_full(items, g_object_unref);
    if (failed(error) || !value) {
        return KeychainStatus::Failure;
    }
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    secret.assign(bytes, length);
    secret_value_unref(value);
    return KeychainStatus::Success;
}

KeychainStatus SecretServiceKeychain::remove(const std::string& service, const std::string& account) {
    GError* error = nullptr;
    const gboolean removed = secret_password_clear_sync(schema(), nullptr, &error, "service", service.c_str(),
                                                        "account", account.c_str(), nullptr);
    if (failed(error)) {
        return KeychainStatus::Failure;
    }
    return removed ? KeychainStatus::Success : KeychainStatus::ItemNotFound;
}

KeychainStatus SecretServiceKeychain::removeAll(const std::string& service) {
    GError* error = nullptr;
    secret_password_clear_sync(schema(), nullptr, &error, "service", service.c_str(), nullptr);
    return failed(error) ? KeychainStatus::Failure : KeychainStatus::Success;
}

}  // namespace platform
