/*
 * Adapts the HTTP ingestion to the logs endpoint. The constructor fixes the "/logs" path, the JSON
 * content type, the install id header and the api-version query. The app secret, guarded by its
 * own mutex, decides readiness and is added as a header to each request. sendAsync checks the
 * container and the secret before handing off to the base send, whose completion is wrapped to
 * report the batch id.
 */
#include "ZedEzedid/Internals/Ingestion/ZEDEZedEzedidIngestion.h"

#include "ZedEzedid/Internals/Ingestion/ZEDEIngestionContainerCheck.h"
#include "ZedEzedid/Internals/Model/ZEDELogContainer.h"
#include "ZedEzedid/Internals/Util/ZEDELogger.h"

namespace zedezedid {

ZEDEZedEzedidIngestion::ZEDEZedEzedidIngestion(std::shared_ptr<ZEDEHttpClientProtocol> httpClient,
                                               const std::string& baseUrl, const std::string& installId)
    : ZEDEHttpIngestion(std::move(httpClient), baseUrl, "/logs",
                        {{"Content-Type", "application/json"}, {"Install-ID", installId}},
                        {{"api-version", "1.0.0"}}) {}

bool ZEDEZedEzedidIngestion::isReadyToSend() {
    // Asked for every log saved: the secret is not copied to be looked at.
    std::lock_guard lock(secretMutex_);
    return appSecret_.has_value();
}

std::optional<std::string> ZEDEZedEzedidIngestion::appSecret() {
    std::lock_guard lock(secretMutex_);
    return appSecret_;
}

void ZEDEZedEzedidIngestion::setAppSecret(const std::optional<std::string>& appSecret) {
    std::lock_guard lock(secretMutex_);
    appSecret_ = appSecret;
}

void ZEDEZedEzedidIngestion::sendAsync(const std::shared_ptr<ZEDELogContainer>& container,
                                       ZEDESendAsyncCompletionHandler completionHandler) {
    // An invalid container has already been answered inside the check.
    if (!ZEDECheckContainer(container, completionHandler)) {
        return;
    }
    const auto batchId = ZEDEBatchIdOf(container);
    if (!appSecret()) {
        ZEDELogError(kZEDELogTag,
                     [] { return std::string("ZedEzedid ingestion is used without app secret."); });
        // Answered all the same: a caller's batch slot must never stay taken.
        if (completionHandler) {
            completionHandler(batchId, std::nullopt, std::nullopt,
                              ZEDEError::telemetry(kZEDEDisabledErrorCode, kZEDEDisabledErrorDesc));
        }
        return;
    }
    // A batch without an id goes out with an empty call id, but the wrapper still hands the
    // completion the original empty batch id.
    ZEDEHttpIngestion::sendAsync(container, std::nullopt, batchId.value_or(""),
                                 ZEDEAnswerWithBatchId(batchId, std::move(completionHandler)));
}

std::optional<ZEDEStringDictionary> ZEDEZedEzedidIngestion::getHeadersWithData(
    const std::shared_ptr<ZEDELogContainer>&, const std::optional<std::string>&) {
    auto headers = httpHeaders();
    // Reads the secret again under secretMutex_; if none is set at this moment, the header is left
    // out.
    if (const auto secret = appSecret()) {
        headers["App-Secret"] = *secret;
    }
    return headers;
}

std::optional<Data> ZEDEZedEzedidIngestion::getPayloadWithData(
    const std::shared_ptr<ZEDELogContainer>& container) {
    // No container, or no serialized text, gives no payload.
    const auto text = container ? container->serializeLog() : std::nullopt;
    if (!text) {
        return std::nullopt;
    }
    return ZEDEDataOf(*text);
}

}  // namespace zedezedid
