/*
 * Keeps the installation id for the process under a mutex, loading it once from the client's
 * settings or creating and saving a new one.
 */
#include "ZedEzedid/Internals/Util/ZEDEInstallId.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include "ZedEzedid/Internals/Model/Util/ZEDEZedEzedidUserDefaults.h"
#include "ZedEzedid/Internals/Util/ZEDEUuid.h"

namespace zedezedid {
namespace {

constexpr const char kInstallIdKey[] = "InstallId";

struct Held {
    std::mutex mutex;
    std::optional<std::string> id;
};

Held& held() {
    static auto* instance = new Held;
    return *instance;
}

}  // namespace

std::string ZEDEInstallId::installId() {
    auto& h = held();
    std::lock_guard lock(h.mutex);
    if (!h.id) {
        auto& defaults = ZEDEZedEzedidUserDefaults::shared();
        const auto stored = defaults.objectForKey(kInstallIdKey);
        // A stored value is used only if it is a string that ZEDEIsUuidString accepts; anything
        // else is overwritten in the settings by a new UUID.
        if (stored && stored->is<std::string>() && ZEDEIsUuidString(*stored->get<std::string>())) {
            std::string id = *stored->get<std::string>();
            // The id is upper-cased in memory only; the stored text keeps its own case.
            std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return std::toupper(c); });
            h.id = id;
        } else {
            h.id = ZEDEMakeUuidString();
            defaults.setObject(platform::PlistValue(*h.id), kInstallIdKey);
        }
    }
    return *h.id;
}

void ZEDEInstallId::reset() {
    auto& h = held();
    std::lock_guard lock(h.mutex);
    // The next installId call reads the settings again, so a stored id survives a reset.
    h.id.reset();
}

}  // namespace zedezedid
