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

enum class Collections { Unlocked, UnlockedNow, StillLocked };

// Makes sure no collection is locked, asking the service to unlock those
// that are (it prompts the user).
Collections unlockCollections() {
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(
        static_cast<SecretServiceFlags>(SECRET_SERVICE_OPEN_SESSION | SECRET_SERVICE_LOAD_COLLECTIONS),
        nullptr, &error);
    if (failed(error) || !service) {
        return Collections::StillLocked;
    }
    if (!secret_service_load_collections_sync(service, nullptr, &error) && failed(error)) {
        g_object_unref(service);
        return Collections::StillLocked;
    }
    GList* all = secret_service_get_collections(service);
    GList* locked = nullptr;
    for (GList* item = all; item; item = item->next) {
        if (secret_collection_get_locked(SECRET_COLLECTION(item->data))) {
            locked = g_list_append(locked, item->data);
        }
    }
    Collections outcome = Collections::Unlocked;
    if (locked) {
        GList* unlocked = nullptr;
        const gint count = secret_service_unlock_sync(service, locked, nullptr, &unlocked, &error);
        outcome = !failed(error) && count > 0 && g_list_length(unlocked) == g_list_length(locked)
                      ? Collections::UnlockedNow
                      : Collections::StillLocked;
        g_list_free_full(unlocked, g_object_unref);
        g_list_free(locked);
    }
    g_list_free_full(all, g_object_unref);
    g_object_unref(service);
    return outcome;
}

// The items of `service` and `account`; a locked item is asked to unlock.
// False when the search itself failed.
bool search(const std::string& service, const std::string& account, GList*& items) {
    GError* error = nullptr;
    items = secret_password_search_sync(schema(), SECRET_SEARCH_UNLOCK, nullptr, &error, "service",
                                        service.c_str(), "account", account.c_str(), nullptr);
    if (failed(error)) {
        g_list_free_full(items, g_object_unref);
        items = nullptr;
        return false;
    }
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
    GList* items = nullptr;
    if (!search(service, account, items)) {
        return KeychainStatus::Failure;
    }
    if (!items) {
        // A keyring read locked from disk (as after a restart, until the
        // user logs in or unlocks it) matches no item at all: nothing found
        // there says nothing about the item until it is unlocked.
        switch (unlockCollections()) {
            case Collections::Unlocked:
                return KeychainStatus::ItemNotFound;
            case Collections::StillLocked:
                return KeychainStatus::Failure;
            case Collections::UnlockedNow:
                if (!search(service, account, items)) {
                    return KeychainStatus::Failure;
                }
                if (!items) {
                    return KeychainStatus::ItemNotFound;
                }
                break;
        }
    }
    GError* error = nullptr;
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
