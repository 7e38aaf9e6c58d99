/*
 * Bridges the client's callback operations to futures and blocking streams. Each future adapter
 * builds a CheckedContinuation named after the operation, takes its future, then hands the client
 * a completion that resumes it. A second call of that completion goes to misuse, which prints the
 * name and aborts. The streamed adapters pass the client's streaming operation to
 * ThrowingStream::make, and the stream keeps the returned request handle so it can cancel it.
 */
#include "Parley/AsyncAdapters.h"

#include <cstdio>
#include <cstdlib>

namespace parley::async {
namespace {

// Runs `call` with a completion that resumes a continuation named `function`.
template <class R, class Call>
std::future<Result<R>> awaitResult(const char* function, Call call) {
    // The future is taken before the call starts, so a completion that fires synchronously inside
    // call() still reaches a waiting future. A promise allows get_future only once.
    CheckedContinuation<R> continuation(function);
    auto future = continuation.future();
    // The lambda copies the continuation, which shares its state, so the completion stays valid
    // after this function returns.
    call([continuation](Result<R> result) { continuation.resume(std::move(result)); });
    return future;
}

}  // namespace

void misuse(const std::string& function) {
    // Writes to stderr directly; abort() then ends the program without unwinding or running exit
    // handlers.
    std::fprintf(stderr, "%s tried to resume its continuation more than once\n", function.c_str());
    std::abort();
}

std::future<Result<CompletionsResult>> completions(ParleyProtocol& client, CompletionsQuery query) {
    // The reference capture is valid only because awaitResult invokes this lambda before
    // returning; the query is moved into the client here.
    return awaitResult<CompletionsResult>(
        "completions(query:)", [&](auto done) { client.completions(std::move(query), std::move(done)); });
}

std::future<Result<ImagesResult>> images(ParleyProtocol& client, ImagesQuery query) {
    return awaitResult<ImagesResult>("images(query:)",
                                     [&](auto done) { client.images(std::move(query), std::move(done)); });
}

std::future<Result<EmbeddingsResult>> embeddings(ParleyProtocol& client, EmbeddingsQuery query) {
    return awaitResult<EmbeddingsResult>(
        "embeddings(query:)", [&](auto done) { client.embeddings(std::move(query), std::move(done)); });
}

std::future<Result<ChatResult>> chats(ParleyProtocol& client, ChatQuery query) {
    return awaitResult<ChatResult>("chats(query:)",
                                   [&](auto done) { client.chats(std::move(query), std::move(done)); });
}

std::future<Result<EditsResult>> edits(ParleyProtocol& client, EditsQuery query) {
    return awaitResult<EditsResult>("edits(query:)",
                                    [&](auto done) { client.edits(std::move(query), std::move(done)); });
}

std::future<Result<ModelResult>> model(ParleyProtocol& client, ModelQuery query) {
    return awaitResult<ModelResult>("model(query:)",
                                    [&](auto done) { client.model(std::move(query), std::move(done)); });
}

std::future<Result<ModelsResult>> models(ParleyProtocol& client) {
    return awaitResult<ModelsResult>("models()", [&](auto done) { client.models(std::move(done)); });
}

std::future<Result<ModerationsResult>> moderations(ParleyProtocol& client, ModerationsQuery query) {
    return awaitResult<ModerationsResult>(
        "moderations(query:)", [&](auto done) { client.moderations(std::move(query), std::move(done)); });
}

std::future<Result<AudioTranscriptionResult>> audioTranscriptions(ParleyProtocol& client,
                                                                  AudioTranscriptionQuery query) {
    return awaitResult<AudioTranscriptionResult>("audioTranscriptions(query:)", [&](auto done) {
        client.audioTranscriptions(std::move(query), std::move(done));
    });
}

std::future<Result<AudioTranslationResult>> audioTranslations(ParleyProtocol& client,
                                                              AudioTranslationQuery query) {
    return awaitResult<AudioTranslationResult>("audioTranslations(query:)", [&](auto done) {
        client.audioTranslations(std::move(query), std::move(done));
    });
}

ThrowingStream<CompletionsResult> streamedCompletions(ParleyProtocol& client, CompletionsQuery query) {
    // start runs inside make, before the stream is returned, so the captured client and query are
    // still in scope; the query is moved into the client's streaming operation.
    return ThrowingStream<CompletionsResult>::make([&](auto onResult, auto completion) {
        return client.streamCompletions(std::move(query), std::move(onResult), std::move(completion));
    });
}

ThrowingStream<ChatStreamResult> streamedChats(ParleyProtocol& client, ChatQuery query) {
    return ThrowingStream<ChatStreamResult>::make([&](auto onResult, auto completion) {
        return client.streamChats(std::move(query), std::move(onResult), std::move(completion));
    });
}

}  // namespace parley::async
