/*
 * Stores secrets in one property-list file, as a dictionary of services, each a dictionary of
 * accounts to Base64 text. Every operation takes the mutex, reads the whole file, changes a copy
 * in memory and, when something changed, writes the whole dictionary back through an atomic write.
 * Operations on one object therefore never interleave their read and write. A file that exists but
 * cannot be read fails the operation and is never replaced.
 */
#include <system_error>

#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/Keychain.h"
#include "Platform/Foundation/PrivateDirectory.h"
#include "Platform/Foundation/PropertyList.h"

namespace platform {
namespace {

// The file: a dictionary of services, each a dictionary of accounts to the
// Base64 text of their secret. A missing file is an empty keychain; one that
// cannot be read is a failure (it is never overwritten).
std::optional<PlistDict> read(const std::filesystem::path& file) {
    std::error_code error;
    // The error_code form does not throw: an error in checking yields nullopt, and a plain absence
    // yields an empty dictionary.
    if (!std::filesystem::exists(file, error)) {
        return error ? std::nullopt : std::optional(PlistDict());
    }
    const auto value = PropertyList::readFile(file);
    // A readable file whose top level is not a dictionary counts as unreadable, so it is never
    // overwritten.
    if (!value || !value->is<PlistDict>()) {
        return std::nullopt;
    }
    return *value->get<PlistDict>();
}

bool write(const std::filesystem::path& file, const PlistDict& items) {
    // A nonzero answer from making the parent directory ends the write as a failure before the
    // file is touched.
    if (createPrivateDirectory(file.parent_path())) {
        return false;
    }
    return PropertyList::writeFileAtomically(file, PlistValue(items));
}

const PlistDict* serviceIn(const PlistDict& items, const std::string& service) {
    const auto found = items.find(service);
    return found == items.end() ? nullptr : found->second.get<PlistDict>();
}

}  // namespace

FileKeychain::FileKeychain(std::filesystem::path file) : file_(std::move(file)) {}

KeychainStatus FileKeychain::add(const std::string& service, const std::string& account,
                                 const std::string& secret) {
    std::lock_guard lock(mutex_);
    auto items = read(file_);
    if (!items) {
        return KeychainStatus::Failure;
    }
    PlistDict accounts;
    if (const auto* existing = serviceIn(*items, service)) {
        // An existing account is never overwritten: add answers DuplicateItem and leaves the file
        // as it was.
        if (existing->contains(account)) {
            return KeychainStatus::DuplicateItem;
        }
        // The service's other accounts are copied, so the new account joins them rather than
        // replacing the whole service.
        accounts = *existing;
    }
    // The secret's raw bytes are stored as Base64 text; for example, "abc" is stored as "YWJj".
    accounts[account] =
        Base64::encode(std::span(reinterpret_cast<const std::uint8_t*>(secret.data()), secret.size()));
    (*items)[service] = accounts;
    // The file changes only once the whole dictionary is rebuilt, so a failed write leaves the old
    // contents.
    return write(file_, *items) ? KeychainStatus::Success : KeychainStatus::Failure;
}

KeychainStatus FileKeychain::copy(const std::string& service, const std::string& account,
                                  std::string& secret) {
    std::lock_guard lock(mutex_);
    const auto items = read(file_);
    if (!items) {
        return KeychainStatus::Failure;
    }
    const auto* accounts = serviceIn(*items, service);
    // When the service is missing, a default iterator stands in; it is never compared, because the
    // next check tests accounts first.
    const auto found = accounts ? accounts->find(account) : PlistDict::const_iterator();
    if (!accounts || found == accounts->end()) {
        return KeychainStatus::ItemNotFound;
    }
    const auto* text = found->second.get<std::string>();
    // A value that is not text, or is not valid Base64, is a Failure rather than ItemNotFound: the
    // item exists but cannot be given back.
    const auto bytes = text ? Base64::decode(*text) : std::nullopt;
    if (!bytes) {
        return KeychainStatus::Failure;
    }
    // secret is changed only on Success; every earlier return leaves it as the caller passed it.
    secret.assign(bytes->begin(), bytes->end());
    return KeychainStatus::Success;
}

KeychainStatus FileKeychain::remove(const std::string& service, const std::string& account) {
    std::lock_guard lock(mutex_);
    auto items = read(file_);
    if (!items) {
        return KeychainStatus::Failure;
    }
    const auto* existing = serviceIn(*items, service);
    if (!existing || !existing->contains(account)) {
        return KeychainStatus::ItemNotFound;
    }
    // The service keeps its entry, as an empty dictionary, even when its last account goes.
    PlistDict accounts = *existing;
    accounts.erase(account);
    (*items)[service] = accounts;
    return write(file_, *items) ? KeychainStatus::Success : KeychainStatus::Failure;
}

KeychainStatus FileKeychain::removeAll(const std::string& service) {
    std::lock_guard lock(mutex_);
    auto items = read(file_);
    if (!items) {
        return KeychainStatus::Failure;
    }
    // A service with no entry counts as removed, and the file is left untouched.
    if (items->erase(service) == 0) {
        return KeychainStatus::Success;
    }
    return write(file_, *items) ? KeychainStatus::Success : KeychainStatus::Failure;
}

}  // namespace platform
