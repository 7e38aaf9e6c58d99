#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "ZedEzedid/Internals/Ingestion/ZEDEHttpIngestion.h"

namespace zedezedid {

// The ingestion of the logs endpoint: POST <base>/logs?api-version=1.0.0 with
// the container's JSON, "Install-ID" and "App-Secret". Not ready (and every
// send answered with code 3) until the app secret is set.
class ZEDEZedEzedidIngestion : public ZEDEHttpIngestion {
public:
    // `installId` as upper-case UUID text.
    ZEDEZedEzedidIngestion(std::shared_ptr<ZEDEHttpClientProtocol> httpClient, const std::string& baseUrl,
                           const std::string& installId);

    bool isReadyToSend() override;
    // The completion gets the container's batch id; an invalid container is
    // answered at once with code 1, a missing secret with code 3.
    void sendAsync(const std::shared_ptr<ZEDELogContainer>& container,
                   ZEDESendAsyncCompletionHandler completionHandler) override;

    std::optional<std::string> appSecret();
    void setAppSecret(const std::optional<std::string>& appSecret);

protected:
    std::optional<ZEDEStringDictionary> getHeadersWithData(const std::shared_ptr<ZEDELogContainer>& container,
                                                           const std::optional<std::string>& eTag) override;
    std::optional<Data> getPayloadWithData(const std::shared_ptr<ZEDELogContainer>& container) override;
    std::optional<std::string> obfuscateResponsePayload(const std::string& payload) override {
        return payload;
    }

private:
    std::mutex secretMutex_;
    std::optional<std::string> appSecret_;
};

}  // namespace zedezedid
