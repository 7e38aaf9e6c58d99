/*
 * Holds checks shared by ingestion sends: rejecting a missing or invalid container with an
 * immediate error answer, and rewrapping a completion so it reports the container's batch id.
 */
#include "ZedEzedid/Internals/Ingestion/ZEDEIngestionContainerCheck.h"

#include "ZedEzedid/Internals/Model/ZEDELogContainer.h"
#include "ZedEzedid/Internals/Util/ZEDELogger.h"

namespace zedezedid {

std::optional<std::string> ZEDEBatchIdOf(const std::shared_ptr<ZEDELogContainer>& container) {
    return container ? container->batchId : std::nullopt;
}

bool ZEDECheckContainer(const std::shared_ptr<ZEDELogContainer>& container,
                        const ZEDESendAsyncCompletionHandler& completionHandler) {
    // A null container also fails here, and its batch id is then nothing.
    if (container && container->isValid()) {
        return true;
    }
    const auto error =
        ZEDEError::telemetry(kZEDELogInvalidContainerErrorCode, kZEDELogInvalidContainerErrorDesc);
    ZEDELogError(kZEDELogTag, [&] { return error.localizedDescription; });
    // The Error line is written even when there is no handler, and false is still returned.
    if (completionHandler) {
        completionHandler(ZEDEBatchIdOf(container), std::nullopt, std::nullopt, error);
    }
    return false;
}

ZEDESendAsyncCompletionHandler ZEDEAnswerWithBatchId(std::optional<std::string> batchId,
                                                     ZEDESendAsyncCompletionHandler completionHandler) {
    // The id the inner send reports is dropped, and the captured batch id, which may be nothing,
    // is passed on instead.
    return [batchId = std::move(batchId), completionHandler = std::move(completionHandler)](
               const std::optional<std::string>&, const std::optional<ZEDEHttpResponse>& response,
               const std::optional<Data>& data, const std::optional<ZEDEError>& error) {
        if (completionHandler) {
            completionHandler(batchId, response, data, error);
        }
    };
}

}  // namespace zedezedid
