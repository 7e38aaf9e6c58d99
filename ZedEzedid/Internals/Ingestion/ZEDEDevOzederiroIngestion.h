#pragma once

#include <optional>
#include <string>

#include "ZedEzedid/Internals/Ingestion/ZEDEHttpIngestion.h"

namespace zedezedid {

// The ingestion of the event endpoint: POST <base>/DevOzederiro/1.0 with one
// compact JSON line per Common Schema log, the logs' target tokens in
// "apikey", the upload time and the cached tickets of the logs.
class ZEDEDevOzederiroIngestion : public ZEDEHttpIngestion {
public:
    // The "Client-Version" header: the service tells its clients apart by
    // this text, so it stays as the service knows it.
    static std::string clientVersion();

    ZEDEDevOzederiroIngestion(std::shared_ptr<ZEDEHttpClientProtocol> httpClient, const std::string& baseUrl);

    // The completion gets the container's batch id; an invalid container is
    // answered at once with code 1.
    void sendAsync(const std::shared_ptr<ZEDELogContainer>& container,
                   ZEDESendAsyncCompletionHandler completionHandler) override;

    std::optional<ZEDEStringDictionary> getHeadersWithData(const std::shared_ptr<ZEDELogContainer>& container,
                                                           const std::optional<std::string>& eTag) override;
    std::optional<Data> getPayloadWithData(const std::shared_ptr<ZEDELogContainer>& container) override;
    // Every "token" member of a JSON answer, the name in any case, becomes
    // "token" : "***".
    std::optional<std::string> obfuscateResponsePayload(const std::string& payload) override;
};

}  // namespace zedezedid
