/*
 * Runs one streamed request through platform::Http::send and routes each body piece by the
 * answer's status. A 2xx body goes through an EventSplitter to the callbacks as it arrives; any
 * other body is collected, up to a cap, and decoded afterwards as the service's error object. The
 * transport error is checked first, then the status, and only a successful stream is finished.
 */
#include "Parley/EventStreamTransfer.h"

#include "Parley/APIErrorCoding.h"
#include "Parley/EventSplitter.h"
#include "Parley/Transport.h"

namespace parley::detail {
namespace {

// An error answer is one small JSON object; more than this is not worth keeping.
constexpr std::size_t kMaxErrorBodyBytes = 1024 * 1024;

bool isSuccess(long status) {
    return status >= 200 && status <= 299;
}

}  // namespace

std::optional<Error> runEventStream(const URLRequest& request,
                                    const std::shared_ptr<std::atomic<bool>>& cancel,
                                    const EventStreamCallbacks& callbacks) {
    EventSplitter splitter({callbacks.onEvent, callbacks.onUnreadable});
    Bytes errorBody;
    const auto response = platform::Http::send(
        httpRequest(request, cancel), [&](long status, std::span<const std::uint8_t> piece) {
            if (isSuccess(status)) {
                splitter.append(piece);
            } else if (errorBody.size() + piece.size() <= kMaxErrorBodyBytes) {
                errorBody.insert(errorBody.end(), piece.begin(), piece.end());
            }
            return true;
        });
    // Checked before the status, so a broken transfer reports the transport error even when a
    // status had arrived.
    if (!response.error.empty()) {
        return Error(transportError(response));
    }
    if (!isSuccess(response.status)) {
        if (auto serviceError = json::decode<APIErrorResponse>(errorBody)) {
            return Error(std::move(serviceError).value());
        }
        return Error(HttpStatusError{response.status});
    }
    // Only a successful stream is finished, which hands on the tail still held in the splitter's
    // buffer.
    splitter.finish();
    return std::nullopt;
}

}  // namespace parley::detail
