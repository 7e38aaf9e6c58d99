/*
 * Holds process-wide overrides that the client reads when it is configured: a shared HTTP client
 * kept in a platform SharedSlot, and two optional base URLs kept together under one mutex. Every
 * getter and setter goes through a function-local object created on first use.
 */
#include "ZedEzedid/ZEDEDependencyConfiguration.h"

#include <mutex>

#include "Platform/Foundation/SharedSlot.h"
#include "ZedEzedid/Internals/HttpClient/ZEDEHttpClientProtocol.h"

namespace zedezedid {
namespace {

platform::SharedSlot<ZEDEHttpClientProtocol>& slot() {
    // Allocated and never freed, so the slot still exists for any code that runs during static
    // destruction at process exit.
    static auto* shared = new platform::SharedSlot<ZEDEHttpClientProtocol>;
    return *shared;
}

struct Endpoints {
    std::mutex mutex;
    std::optional<std::string> ingestion;
    std::optional<std::string> devOzederiro;
};

Endpoints& endpoints() {
    // Leaked like the slot above, for the same reason.
    static auto* shared = new Endpoints;
    return *shared;
}

// Takes a pointer to one of the two URL members so both getters share the same locking. The string
// is copied out while the lock is held, so a caller never sees a value that is half written.
std::optional<std::string> read(std::optional<std::string> Endpoints::*which) {
    std::lock_guard lock(endpoints().mutex);
    return endpoints().*which;
}

void write(std::optional<std::string> Endpoints::*which, const std::optional<std::string>& value) {
    std::lock_guard lock(endpoints().mutex);
    endpoints().*which = value;
}

}  // namespace

std::shared_ptr<ZEDEHttpClientProtocol> ZEDEDependencyConfiguration::httpClient() {
    return slot().load();
}

void ZEDEDependencyConfiguration::setHttpClient(std::shared_ptr<ZEDEHttpClientProtocol> httpClient) {
    slot().store(std::move(httpClient));
}

std::optional<std::string> ZEDEDependencyConfiguration::ingestionBaseUrl() {
    return read(&Endpoints::ingestion);
}

void ZEDEDependencyConfiguration::setIngestionBaseUrl(const std::optional<std::string>& baseUrl) {
    write(&Endpoints::ingestion, baseUrl);
}

std::optional<std::string> ZEDEDependencyConfiguration::devOzederiroBaseUrl() {
    return read(&Endpoints::devOzederiro);
}

void ZEDEDependencyConfiguration::setDevOzederiroBaseUrl(const std::optional<std::string>& baseUrl) {
    write(&Endpoints::devOzederiro, baseUrl);
}

}  // namespace zedezedid
