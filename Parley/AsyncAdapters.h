#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Parley/ParleyProtocol.h"

// The asynchronous forms of every operation: a future of the result instead of
// a completion, and a blocking stream of values instead of stream callbacks.
// Each calls the client's own callback operation and adds nothing but the bridge.
namespace parley::async {

// Ends the program: the continuation of `function` was resumed twice.
[[noreturn]] void misuse(const std::string& function);

// A one-shot bridge from a completion to a future, named after the operation it
// serves ("chats(query:)"). The callback forms call their completion exactly once;
// a second resume is a programming error and ends the program with that name.
template <class R>
class CheckedContinuation {
public:
    explicit CheckedContinuation(std::string function) : state_(std::make_shared<State>()) {
        state_->function = std::move(function);
    }

    std::future<Result<R>> future() { return state_->promise.get_future(); }

    void resume(Result<R> result) const {
        if (state_->resumed.exchange(true)) {
            misuse(state_->function);
        }
        state_->promise.set_value(std::move(result));
    }

private:
    struct State {
        std::promise<Result<R>> promise;
        std::atomic<bool> resumed{false};
        std::string function;
    };
    std::shared_ptr<State> state_;
};

// The values of one streamed request, in order of arrival, kept without limit
// until read. Destroying the stream cancels the request.
template <class R>
class ThrowingStream {
public:
    ThrowingStream(ThrowingStream&&) noexcept = default;
    ThrowingStream& operator=(ThrowingStream&&) noexcept = default;
    ~ThrowingStream() {
        if (request_) {
            request_->cancel();
        }
    }

    // Waits for the next value. Nothing once the stream has ended; the error once
    // (and then nothing) when it ended with one. The first value that could not be
    // read ends the stream with its error; values after it are dropped.
    std::optional<Result<R>> next() {
        std::unique_lock lock(state_->mutex);
        state_->changed.wait(lock, [&] { return !state_->values.empty() || state_->finished; });
        if (!state_->values.empty()) {
            Result<R> value = std::move(state_->values.front());
            state_->values.pop_front();
            return value;
        }
        if (state_->failure) {
            Error failure = std::move(*state_->failure);
            state_->failure.reset();
            return Result<R>(std::move(failure));
        }
        return std::nullopt;
    }

    // Starts the streamed request through `start`, which receives the result
    // callback and the completion to hand to the client's streaming operation.
    template <class Start>
    static ThrowingStream make(Start start) {
        auto state = std::make_shared<State>();
        auto request = start([state](Result<R> result) { state->yield(std::move(result)); },
                             [state](std::optional<Error> error) { state->finish(std::move(error)); });
        return ThrowingStream(std::move(state), std::move(request));
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<Result<R>> values;
        std::optional<Error> failure;
        bool finished = false;

        void yield(Result<R> result) {
            if (!result) {
                finish(result.error());
                return;
            }
            {
                std::lock_guard lock(mutex);
                if (finished) {
                    return;
                }
                values.push_back(std::move(result));
            }
            changed.notify_all();
        }

        void finish(std::optional<Error> error) {
            {
                std::lock_guard lock(mutex);
                if (finished) {
                    return;
                }
                finished = true;
                failure = std::move(error);
            }
            changed.notify_all();
        }
    };

    ThrowingStream(std::shared_ptr<State> state, std::shared_ptr<Cancellable> request)
        : state_(std::move(state)), request_(std::move(request)) {}

    std::shared_ptr<State> state_;
    std::shared_ptr<Cancellable> request_;
};

std::future<Result<CompletionsResult>> completions(ParleyProtocol& client, CompletionsQuery query);
std::future<Result<ImagesResult>> images(ParleyProtocol& client, ImagesQuery query);
std::future<Result<EmbeddingsResult>> embeddings(ParleyProtocol& client, EmbeddingsQuery query);
std::future<Result<ChatResult>> chats(ParleyProtocol& client, ChatQuery query);
std::future<Result<EditsResult>> edits(ParleyProtocol& client, EditsQuery query);
std::future<Result<ModelResult>> model(ParleyProtocol& client, ModelQuery query);
std::future<Result<ModelsResult>> models(ParleyProtocol& client);
std::future<Result<ModerationsResult>> moderations(ParleyProtocol& client, ModerationsQuery query);
std::future<Result<AudioTranscriptionResult>> audioTranscriptions(ParleyProtocol& client,
                                                                  AudioTranscriptionQuery query);
std::future<Result<AudioTranslationResult>> audioTranslations(ParleyProtocol& client,
                                                              AudioTranslationQuery query);

// The request starts before these return.
ThrowingStream<CompletionsResult> streamedCompletions(ParleyProtocol& client, CompletionsQuery query);
ThrowingStream<ChatStreamResult> streamedChats(ParleyProtocol& client, ChatQuery query);

}  // namespace parley::async
