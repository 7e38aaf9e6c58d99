/*
 * Wraps the callback-based ParleyProtocol operations in publishers. A one-shot operation becomes a
 * Future whose promise serves as the operation's completion, so the future resolves with the
 * single Result. A streaming operation becomes a StreamPublisher, which starts the request in
 * make. It forwards each streamed Result into a PassthroughSubject, and the final error arrives as
 * the subject's completion. Subscriptions hold the publisher, and the publisher cancels the
 * request when it is destroyed.
 */
#include "Parley/PublisherAdapters.h"

namespace parley {
namespace {

template <class R, class Call>
AnyPublisher<R> oneShot(Call call) {
    // The promise is passed to the operation as its completion, which calls it once with the
    // result or the error.
    return Future<R>::make([&](typename Future<R>::Promise promise) { call(std::move(promise)); });
}

// A subject fed by one streamed request, which it cancels when the last holder
// of the publisher (the caller or a subscription) lets go.
template <class R>
class StreamPublisher final : public Publisher<Result<R>>,
                              public std::enable_shared_from_this<StreamPublisher<R>> {
public:
    ~StreamPublisher() override {
        // request_ is null when the request could not be built, and then there is nothing to
        // cancel.
        if (request_) {
            request_->cancel();
        }
    }

    std::shared_ptr<Subscription> subscribe(
        typename Publisher<Result<R>>::ValueHandler onValue,
        typename Publisher<Result<R>>::CompletionHandler onCompletion) override {
        auto subscription = subject_->subscribe(std::move(onValue), std::move(onCompletion));
        // shared_from_this needs the publisher to be owned by a shared_ptr, which make ensures.
        return std::make_shared<Holding>(std::move(subscription), this->shared_from_this());
    }

    template <class Start>
    static std::shared_ptr<StreamPublisher> make(Start start) {
        auto publisher = std::make_shared<StreamPublisher>();
        // The callbacks capture only the subject, so the running request does not keep the
        // publisher alive, and the destructor can still run and cancel it.
        const std::shared_ptr<PassthroughSubject<Result<R>>> subject = publisher->subject_;
        // If the request cannot be built, the completion fires inside start, before request_ is
        // set, so the subject has finished before anyone subscribes.
        publisher->request_ = start(
            [subject](Result<R> result) { subject->send(result); },
            [subject](std::optional<Error> error) { subject->send(PublisherCompletion{std::move(error)}); });
        return publisher;
    }

private:
    // A subscription that keeps its publisher, and so the request, alive.
    class Holding final : public Subscription {
    public:
        Holding(std::shared_ptr<Subscription> inner, std::shared_ptr<const void> publisher)
            : inner_(std::move(inner)), publisher_(std::move(publisher)) {}
        void cancel() override {
            // Dropping this hold lets the publisher die once no caller or subscription keeps it,
            // which cancels the request.
            inner_->cancel();
            publisher_.reset();
        }

    private:
        std::shared_ptr<Subscription> inner_;
        // Type-erased so the subscription can keep the publisher alive without naming its template
        // type.
        std::shared_ptr<const void> publisher_;
    };

    // Kept in its own shared_ptr so the request's callbacks can hold it apart from the publisher.
    std::shared_ptr<PassthroughSubject<Result<R>>> subject_ =
        std::make_shared<PassthroughSubject<Result<R>>>();
    std::shared_ptr<Cancellable> request_;
};

}  // namespace

AnyPublisher<CompletionsResult> completionsPublisher(std::shared_ptr<ParleyProtocol> client,
                                                     CompletionsQuery query) {
    // The query is moved into the client call, and the promise becomes the operation's completion.
    return oneShot<CompletionsResult>(
        [&](auto promise) { client->completions(std::move(query), std::move(promise)); });
}

AnyPublisher<ImagesResult> imagesPublisher(std::shared_ptr<ParleyProtocol> client, ImagesQuery query) {
    return oneShot<ImagesResult>([&](auto promise) { client->images(std::move(query), std::move(promise)); });
}

AnyPublisher<EmbeddingsResult> embeddingsPublisher(std::shared_ptr<ParleyProtocol> client,
                                                   EmbeddingsQuery query) {
    return oneShot<EmbeddingsResult>(
        [&](auto promise) { client->embeddings(std::move(query), std::move(promise)); });
}

AnyPublisher<ChatResult> chatsPublisher(std::shared_ptr<ParleyProtocol> client, ChatQuery query) {
    return oneShot<ChatResult>([&](auto promise) { client->chats(std::move(query), std::move(promise)); });
}

AnyPublisher<EditsResult> editsPublisher(std::shared_ptr<ParleyProtocol> client, EditsQuery query) {
    return oneShot<EditsResult>([&](auto promise) { client->edits(std::move(query), std::move(promise)); });
}

AnyPublisher<ModelResult> modelPublisher(std::shared_ptr<ParleyProtocol> client, ModelQuery query) {
    return oneShot<ModelResult>([&](auto promise) { client->model(std::move(query), std::move(promise)); });
}

AnyPublisher<ModelsResult> modelsPublisher(std::shared_ptr<ParleyProtocol> client) {
    // models takes no query, only the completion.
    return oneShot<ModelsResult>([&](auto promise) { client->models(std::move(promise)); });
}

AnyPublisher<ModerationsResult> moderationsPublisher(std::shared_ptr<ParleyProtocol> client,
                                                     ModerationsQuery query) {
    return oneShot<ModerationsResult>(
        [&](auto promise) { client->moderations(std::move(query), std::move(promise)); });
}

AnyPublisher<AudioTranscriptionResult> audioTranscriptionsPublisher(std::shared_ptr<ParleyProtocol> client,
                                                                    AudioTranscriptionQuery query) {
    return oneShot<AudioTranscriptionResult>(
        [&](auto promise) { client->audioTranscriptions(std::move(query), std::move(promise)); });
}

AnyPublisher<AudioTranslationResult> audioTranslationsPublisher(std::shared_ptr<ParleyProtocol> client,
                                                                AudioTranslationQuery query) {
    return oneShot<AudioTranslationResult>(
        [&](auto promise) { client->audioTranslations(std::move(query), std::move(promise)); });
}

AnyPublisher<Result<CompletionsResult>> streamedCompletionsPublisher(std::shared_ptr<ParleyProtocol> client,
                                                                     CompletionsQuery query) {
    // The handle returned by the streaming call becomes the publisher's request_, which is
    // cancelled on destruction.
    return StreamPublisher<CompletionsResult>::make([&](auto onResult, auto completion) {
        return client->streamCompletions(std::move(query), std::move(onResult), std::move(completion));
    });
}

AnyPublisher<Result<ChatStreamResult>> streamedChatsPublisher(std::shared_ptr<ParleyProtocol> client,
                                                              ChatQuery query) {
    // Same wiring as the completions stream, over the chat stream.
    return StreamPublisher<ChatStreamResult>::make([&](auto onResult, auto completion) {
        return client->streamChats(std::move(query), std::move(onResult), std::move(completion));
    });
}

}  // namespace parley
