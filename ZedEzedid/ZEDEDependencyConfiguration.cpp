#include "ZedEzedid/ZEDEDependencyConfiguration.h"

#include "Platform/Foundation/SharedSlot.h"
#include "ZedEzedid/Internals/HttpClient/ZEDEHttpClientProtocol.h"

namespace zedezedid {
namespace {

platform::SharedSlot<ZEDEHttpClientProtocol>& slot() {
    static auto* shared = new platform::SharedSlot<ZEDEHttpClientProtocol>;
    return *shared;
}

}  // namespace

std::shared_ptr<ZEDEHttpClientProtocol> ZEDEDependencyConfiguration::httpClient() {
    return slot().load();
}

void ZEDEDependencyConfiguration::setHttpClient(std::shared_ptr<ZEDEHttpClientProtocol> httpClient) {
    slot().store(std::move(httpClient));
}

}  // namespace zedezedid
