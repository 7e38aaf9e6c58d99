#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ZedEzedid/Internals/Ingestion/ZEDEIngestionProtocol.h"

namespace zedezedid {

// The batch id of a container (nothing for none).
std::optional<std::string> ZEDEBatchIdOf(const std::shared_ptr<ZEDELogContainer>& container);

// False after answering the completion with code 1 "Invalid log container."
// (and one Error line) when the container is missing or not valid.
bool ZEDECheckContainer(const std::shared_ptr<ZEDELogContainer>& container,
                        const ZEDESendAsyncCompletionHandler& completionHandler);

// The completion of a send, with `batchId` in place of the call id.
ZEDESendAsyncCompletionHandler ZEDEAnswerWithBatchId(std::optional<std::string> batchId,
                                                     ZEDESendAsyncCompletionHandler completionHandler);

}  // namespace zedezedid
