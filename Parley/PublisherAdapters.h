#pragma once

#include <memory>

#include "Parley/ParleyProtocol.h"
#include "Parley/Publishers.h"

// The publisher forms of every operation. An ordinary operation becomes a
// one-shot Future whose request starts at once, before anything subscribes; a
// streaming one becomes a subject that publishes every value or unreadable
// event as a Result (an unreadable event does not end it) and completes when
// the request ends. Values that arrive before a subscriber are not kept.
// Dropping the stream publisher and every subscription to it cancels its request.
namespace parley {

AnyPublisher<CompletionsResult> completionsPublisher(std::shared_ptr<ParleyProtocol> client,
                                                     CompletionsQuery query);
AnyPublisher<ImagesResult> imagesPublisher(std::shared_ptr<ParleyProtocol> client, ImagesQuery query);
AnyPublisher<EmbeddingsResult> embeddingsPublisher(std::shared_ptr<ParleyProtocol> client,
                                                   EmbeddingsQuery query);
AnyPublisher<ChatResult> chatsPublisher(std::shared_ptr<ParleyProtocol> client, ChatQuery query);
AnyPublisher<EditsResult> editsPublisher(std::shared_ptr<ParleyProtocol> client, EditsQuery query);
AnyPublisher<ModelResult> modelPublisher(std::shared_ptr<ParleyProtocol> client, ModelQuery query);
AnyPublisher<ModelsResult> modelsPublisher(std::shared_ptr<ParleyProtocol> client);
AnyPublisher<ModerationsResult> moderationsPublisher(std::shared_ptr<ParleyProtocol> client,
                                                     ModerationsQuery query);
AnyPublisher<AudioTranscriptionResult> audioTranscriptionsPublisher(std::shared_ptr<ParleyProtocol> client,
                                                                    AudioTranscriptionQuery query);
AnyPublisher<AudioTranslationResult> audioTranslationsPublisher(std::shared_ptr<ParleyProtocol> client,
                                                                AudioTranslationQuery query);

AnyPublisher<Result<CompletionsResult>> streamedCompletionsPublisher(std::shared_ptr<ParleyProtocol> client,
                                                                     CompletionsQuery query);
AnyPublisher<Result<ChatStreamResult>> streamedChatsPublisher(std::shared_ptr<ParleyProtocol> client,
                                                              ChatQuery query);

}  // namespace parley
