#include <libsecret/secret.h>

#include <optional>

#include "Platform/Foundation/SecretServiceLibrary.h"

namespace platform::secretservice {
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

// Whether `collection` is locked, asked of the service now: the proxy's own
// copy of the property is only kept up to date by a main loop that the
// threads calling the keychain do not run. Nothing when it cannot be told.
std::optional<bool> isLockedNow(SecretCollection* collection) {
    GError* error = nullptr;
    GVariant* reply =
        g_dbus_proxy_call_sync(G_DBUS_PROXY(collection), "org.freedesktop.DBus.Properties.Get",
                               g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"),
                               G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    if (failed(error) || !reply) {
        return std::nullopt;
    }
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    const std::optional<bool> locked = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)
                                           ? std::optional<bool>(g_variant_get_boolean(value) != FALSE)
                                           : std::nullopt;
    g_variant_unref(value);
    g_variant_unref(reply);
    return locked;
}

enum class Collections { Unlocked, UnlockedNow, Locked, Unreachable };

// Whether any collection is locked; with `unlock`, the service is asked to
// unlock those that are (it prompts the user).
Collections checkCollections(bool unlock) {
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(
        static_cast<SecretServiceFlags>(SECRET_SERVICE_OPEN_SESSION | SECRET_SERVICE_LOAD_COLLECTIONS),
        nullptr, &error);
    if (failed(error) || !service) {
        return Collections::Unreachable;
    }
    if (!secret_service_load_collections_sync(service, nullptr, &error) && failed(error)) {
        g_object_unref(service);
        return Collections::Unreachable;
    }
    GList* all = secret_service_get_collections(service);
    GList* locked = nullptr;
    bool known = true;
    for (GList* item = all; item; item = item->next) {
        const auto isLocked = isLockedNow(SECRET_COLLECTION(item->data));
        known = known && isLocked.has_value();
        if (isLocked.value_or(false)) {
            locked = g_list_append(locked, item->data);
        }
    }
    Collections outcome = !known   ? Collections::Unreachable
                          : locked ? Collections::Locked
                                   : Collections::Unlocked;
    if (locked && unlock) {
        GList* unlocked = nullptr;
        const gint count = secret_service_unlock_sync(service, locked, nullptr, &unlocked, &error);
        if (!failed(error) && count > 0 && g_list_length(unlocked) == g_list_length(locked)) {
            outcome = Collections::UnlockedNow;
        }
        g_list_free_full(unlocked, g_object_unref);
    }
    g_list_free(locked);
    g_list_free_full(all, g_object_unref);
    g_object_unref(service);
    return outcome;
}

// The items of `service` and `account`; with SECRET_SEARCH_UNLOCK in
// `flags`, a locked item is asked to unlock. False when the search itself
// failed.
bool search(const std::string& service, const std::string& account, SecretSearchFlags flags, GList*& items) {
    GError* error = nullptr;
    items = secret_password_search_sync(schema(), flags, nullptr, &error, "service", service.c_str(),
                                        "account", account.c_str(), nullptr);
    if (failed(error)) {
        g_list_free_full(items, g_object_unref);
        items = nullptr;
        return false;
    }
    return true;
}

// The secret of the first of `items`, which it frees.
KeychainStatus retrieve(GList* items, std::string& secret) {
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

bool isAvailable() {
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (failed(error) || !service) {
        return false;
    }
    g_object_unref(service);
    return true;
}

KeychainStatus copy(const std::string& service, const std::string& account, std::string& secret);

KeychainStatus add(const std::string& service, const std::string& account, const std::string& secret) {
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

KeychainStatus copy(const std::string& service, const std::string& account, std::string& secret) {
    // A search rather than a lookup: a lookup answers "nothing" both when no
    // item matches and when the item stayed locked because the user refused
    // to unlock the keyring, and the second is no missing item.
    GList* items = nullptr;
    if (!search(service, account, SECRET_SEARCH_UNLOCK, items)) {
        return KeychainStatus::Failure;
    }
    if (!items) {
        // A keyring read locked from disk (as after a restart, until the
        // user logs in or unlocks it) matches no item at all: nothing found
        // there says nothing about the item until it is unlocked.
        switch (checkCollections(true)) {
            case Collections::Unlocked:
                return KeychainStatus::ItemNotFound;
            case Collections::Locked:
            case Collections::Unreachable:
                return KeychainStatus::Failure;
            case Collections::UnlockedNow:
                if (!search(service, account, SECRET_SEARCH_UNLOCK, items)) {
                    return KeychainStatus::Failure;
                }
                if (!items) {
                    return KeychainStatus::ItemNotFound;
                }
                break;
        }
    }
    return retrieve(items, secret);
}

KeychainStatus copyWithoutUnlocking(const std::string& service, const std::string& account,
                                    std::string& secret) {
    GList* items = nullptr;
    if (!search(service, account, SECRET_SEARCH_NONE, items)) {
        return KeychainStatus::Failure;
    }
    if (!items) {
        // As in copy: a locked keyring may hold the item unseen.
        switch (checkCollections(false)) {
            case Collections::Unlocked:
            case Collections::UnlockedNow:
                return KeychainStatus::ItemNotFound;
            case Collections::Locked:
                return KeychainStatus::Locked;
            case Collections::Unreachable:
                return KeychainStatus::Failure;
        }
    }
    if (SECRET_IS_ITEM(items->data) && secret_item_get_locked(SECRET_ITEM(items->data))) {
        g_list_free_full(items, g_object_unref);
        return KeychainStatus::Locked;
    }
    return retrieve(items, secret);
}

KeychainStatus remove(const std::string& service, const std::string& account) {
    GError* error = nullptr;
    const gboolean removed = secret_password_clear_sync(schema(), nullptr, &error, "service", service.c_str(),
                                                        "account", account.c_str(), nullptr);
    if (failed(error)) {
        return KeychainStatus::Failure;
    }
    return removed ? KeychainStatus::Success : KeychainStatus::ItemNotFound;
}

KeychainStatus removeAll(const std::string& service) {
    GError* error = nullptr;
    secret_password_clear_sync(schema(), nullptr, &error, "service", service.c_str(), nullptr);
    return failed(error) ? KeychainStatus::Failure : KeychainStatus::Success;
}

}  // namespace

}  // namespace platform::secretservice

extern "C" __attribute__((visibility("default")))
const platform::SecretServiceLibrary scrivloom_secret_service{
    &platform::secretservice::isAvailable, &platform::secretservice::add,
    &platform::secretservice::copy,        &platform::secretservice::copyWithoutUnlocking,
    &platform::secretservice::remove,      &platform::secretservice::removeAll};
