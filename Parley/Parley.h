#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Parley/ParleyProtocol.h"
#include "Parley/URLSession.h"

namespace parley {

// The client of the chat-completion REST service.
//
// Each call builds "https://" + host + the endpoint's path, sends the query as
// the body (JSON, or a multipart form for audio) with the key as a bearer token,
// and decodes the answer (see decodeResponse). Ordinary completions run on the
// URL session's worker, streaming callbacks on each streaming session's own
// queue; the client never moves a callback to the main queue. A call whose
// request cannot be built (a body that cannot be encoded, a host that is no host)
// completes at once on the caller's thread and sends nothing.
//
// The key is sent only in the Authorization header; it never appears in an
// error or a log.
class Parley final : public ParleyProtocol {
public:
    struct Configuration {
        Configuration(std::string token, std::optional<std::string> organizationIdentifier, std::string host,
                      double timeoutInterval);

        // Sent as the bearer token.
        std::string token;
        // Sent as "Parley-Organization" when present.
        std::optional<std::string> organizationIdentifier;
        // The service's host name, optionally followed by ":" and a port; no scheme or path.
        std::string host;
        // Seconds that connecting, or any silence of the service, may last.
        double timeoutInterval;
        // A PEM file of the authorities to trust instead of the system's, for a
        // service with a private certificate (tests); empty: the system's.
        std::string trustedCertificatesFile;
    };

    // The host used when none is configured.
    static const std::string kDefaultHost;
    static constexpr double kDefaultTimeoutInterval = 60.0;

    // The default host, no organization, a 60-second timeout, the shared session.
    explicit Parley(std::string apiToken);
    explicit Parley(Configuration configuration);
    Parley(Configuration configuration, std::shared_ptr<URLSessionProtocol> session);

    const Configuration& configuration() const { return configuration_; }
    // The streaming sessions started by this client that have not completed yet.
    std::vector<std::shared_ptr<Cancellable>> streamingSessions() const;

    void completions(CompletionsQuery query, Completion<CompletionsResult> completion) override;
    std::shared_ptr<Cancellable> streamCompletions(CompletionsQuery query,
                                                   StreamResult<CompletionsResult> onResult,
                                                   StreamCompletion completion = nullptr) override;
    void images(ImagesQuery query, Completion<ImagesResult> completion) override;
    void embeddings(EmbeddingsQuery query, Completion<EmbeddingsResult> completion) override;
    void chats(ChatQuery query, Completion<ChatResult> completion) override;
    std::shared_ptr<Cancellable> streamChats(ChatQuery query, StreamResult<ChatStreamResult> onResult,
                                             StreamCompletion completion = nullptr) override;
    void edits(EditsQuery query, Completion<EditsResult> completion) override;
    // GET "/v1/models/" + the identifier as one path segment, without a body.
    void model(ModelQuery query, Completion<ModelResult> completion) override;
    void models(Completion<ModelsResult> completion) override;
    void moderations(ModerationsQuery query, Completion<ModerationsResult> completion) override;
    void audioTranscriptions(AudioTranscriptionQuery query,
                             Completion<AudioTranscriptionResult> completion) override;
    void audioTranslations(AudioTranslationQuery query,
                           Completion<AudioTranslationResult> completion) override;

    // The list of running streaming sessions; shared with the sessions' completions,
    // which hold it weakly and may run on any streaming queue.
    struct StreamingSessionList {
        mutable std::mutex mutex;
        std::vector<std::shared_ptr<Cancellable>> sessions;
    };

private:
    // The request of an endpoint whose body is JSON (none for `body` absent) or a
    // multipart form; fails when the host is no host or the body cannot be encoded.
    template <class R, class Body>
    Result<URLRequest> jsonRequest(const std::string& path, const std::string& method,
                                   const std::optional<Body>& body) const;
    template <class R, class Body>
    Result<URLRequest> multipartRequest(const std::string& path, const Body& body) const;
    template <class R>
    void sendRequest(Result<URLRequest> request, Completion<R> completion);
    template <class R, class Query>
    std::shared_ptr<Cancellable> sendStreamingRequest(const std::string& path, Query query,
                                                      StreamResult<R> onResult, StreamCompletion completion);
    // "https://" + host + path, or nothing when the host is no host.
    std::optional<std::string> makeURL(const std::string& path) const;

    Configuration configuration_;
    std::shared_ptr<URLSessionProtocol> session_;
    std::shared_ptr<StreamingSessionList> streamingSessions_ = std::make_shared<StreamingSessionList>();
};

// `text` percent-encoded as one path segment: only letters, digits and "-._~"
// stay as they are, and a segment of dots alone is encoded too, so "/", "?", "#"
// and ".." cannot change the path.
std::string percentEncodedPathSegment(const std::string& text);

}  // namespace parley
