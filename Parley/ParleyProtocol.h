#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "Parley/Audio.h"
#include "Parley/Cancellable.h"
#include "Parley/Chat.h"
#include "Parley/Completions.h"
#include "Parley/Edits.h"
#include "Parley/Embeddings.h"
#include "Parley/Error.h"
#include "Parley/Images.h"
#include "Parley/Model.h"
#include "Parley/Moderations.h"
#include "Parley/Result.h"

namespace parley {

// Every operation of the chat-completion service.
//
// An ordinary operation takes its query and a completion that it calls exactly
// once with the result or the error. A streaming operation takes its query, a
// callback called once per streamed value or per event that could not be read,
// and an optional completion called once at the end with the request's error, if
// any; it answers a handle that stops the request (none when the request could not
// be built, in which case the completion has already been called). No operation
// throws.
class ParleyProtocol {
public:
    template <class R>
    using Completion = std::function<void(Result<R>)>;
    template <class R>
    using StreamResult = std::function<void(Result<R>)>;
    using StreamCompletion = std::function<void(std::optional<Error>)>;

    virtual ~ParleyProtocol() = default;

    virtual void completions(CompletionsQuery query, Completion<CompletionsResult> completion) = 0;
    virtual std::shared_ptr<Cancellable> streamCompletions(CompletionsQuery query,
                                                           StreamResult<CompletionsResult> onResult,
                                                           StreamCompletion completion = nullptr) = 0;
    virtual void images(ImagesQuery query, Completion<ImagesResult> completion) = 0;
    virtual void embeddings(EmbeddingsQuery query, Completion<EmbeddingsResult> completion) = 0;
    virtual void chats(ChatQuery query, Completion<ChatResult> completion) = 0;
    virtual std::shared_ptr<Cancellable> streamChats(ChatQuery query, StreamResult<ChatStreamResult> onResult,
                                                     StreamCompletion completion = nullptr) = 0;
    virtual void edits(EditsQuery query, Completion<EditsResult> completion) = 0;
    virtual void model(ModelQuery query, Completion<ModelResult> completion) = 0;
    virtual void models(Completion<ModelsResult> completion) = 0;
    virtual void moderations(ModerationsQuery query, Completion<ModerationsResult> completion) = 0;
    virtual void audioTranscriptions(AudioTranscriptionQuery query,
                                     Completion<AudioTranscriptionResult> completion) = 0;
    virtual void audioTranslations(AudioTranslationQuery query,
                                   Completion<AudioTranslationResult> completion) = 0;
};

}  // namespace parley
