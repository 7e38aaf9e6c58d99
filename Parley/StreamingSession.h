#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Parley/Cancellable.h"
#include "Parley/EventStreamTransfer.h"
#include "Parley/JsonCoding.h"
#include "Parley/URLSession.h"
#include "Platform/Foundation/Dispatch.h"

namespace parley {

// Runs one streamed request: the answer's body arrives in pieces, is cut into
// "data:" events (see EventSplitter), and each event is decoded as a T and handed
// to `onReceiveContent`. The "[DONE]" marker event is skipped; the end of the
// request is reported by `onComplete` alone.
//
// All three callbacks run on the session's own serial queue, never on the
// caller's thread. Make a session with `make`, set the callbacks, then `perform`.
// Once it has completed, the session drops its callbacks, its request and its
// queue. Cancelling stops the transfer; `onComplete` then reports it.
template <class T>
class StreamingSession final : public Cancellable, public std::enable_shared_from_this<StreamingSession<T>> {
public:
    using StreamingError = parley::StreamingError;

    // Called once per decoded event.
    std::function<void(StreamingSession&, T)> onReceiveContent;
    // Called once per event that is not UTF-8 or is too long (see EventSplitter;
    // StreamingError::unknownContent) or does not decode as a T (its decoding
    // error). Neither ends the stream.
    std::function<void(StreamingSession&, Error)> onProcessingError;
    // Called once when the request ends: nothing when it ended well; the transport's
    // error; or, for an answer with a status outside 2xx, the service's error object
    // (or HttpStatusError).
    std::function<void(StreamingSession&, std::optional<Error>)> onComplete;

    const std::string streamingCompletionMarker = "[DONE]";

    static std::shared_ptr<StreamingSession> make(URLRequest request) {
        return std::shared_ptr<StreamingSession>(new StreamingSession(std::move(request)));
    }

    // Starts the request; a second call does nothing.
    void perform() {
        std::lock_guard lock(mutex_);
        if (queue_ || finished_) {
            return;
        }
        queue_ = platform::Dispatch::makeSerialQueue("parley.streaming");
        queue_->async([self = this->shared_from_this()] { self->run(); });
    }

    void cancel() override { cancel_->store(true); }

private:
    explicit StreamingSession(URLRequest request) : request_(std::move(request)) {}

    void run() {
        const auto error = detail::runEventStream(request_, cancel_,
                                                  {[this](std::string_view event) { handle(event); },
                                                   [this] { reportError(StreamingError::unknownContent); }});
        if (onComplete) {
            onComplete(*this, error);
        }
        std::shared_ptr<platform::Queue> queue;
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
            queue.swap(queue_);
        }
        onReceiveContent = nullptr;
        onProcessingError = nullptr;
        onComplete = nullptr;
        request_ = URLRequest();
    }

    void handle(std::string_view event) {
        if (event == streamingCompletionMarker) {
            return;
        }
        auto value = json::decode<T>(event);
        if (!value) {
            reportError(value.error());
        } else if (onReceiveContent) {
            onReceiveContent(*this, std::move(value).value());
        }
    }

    void reportError(Error error) {
        if (onProcessingError) {
            onProcessingError(*this, std::move(error));
        }
    }

    URLRequest request_;
    std::shared_ptr<std::atomic<bool>> cancel_ = std::make_shared<std::atomic<bool>>(false);
    std::mutex mutex_;
    std::shared_ptr<platform::Queue> queue_;
    bool finished_ = false;
};

}  // namespace parley
