/*
 * Implements the client. Each endpoint method picks a path and an HTTP method, then builds a
 * URLRequest through jsonRequest or multipartRequest; both first check the host through makeURL.
 * sendRequest runs the request on the URL session and passes the decoded reply to the completion.
 * Streaming endpoints go through sendStreamingRequest instead, which registers a StreamingSession
 * in the shared streamingSessions_ list before starting it and removes it when it completes.
 * percentEncodedPathSegment keeps a model identifier inside its own path segment.
 */
#include "Parley/Parley.h"

#include <algorithm>
#include <cctype>

#include "Parley/RequestBuilders.h"
#include "Parley/ResponseDecoding.h"
#include "Parley/Streamable.h"
#include "Parley/StreamingSession.h"

namespace parley {
namespace {

constexpr const char* kPost = "POST";
constexpr const char* kGet = "GET";

// A host name or address, optionally with ":" and a port: letters, digits, "-"
// and "." (or an IPv6 address in brackets), so a configured host cannot bring a
// scheme, a user, a path or a query into the URL.
bool isHost(const std::string& host) {
    std::string_view name = host;
    // The last colon separates a port only when no "]" follows it. For "[::1]" that colon lies
    // inside the brackets, so nothing is split off; for "[::1]:8080" the port "8080" is split off.
    const auto colon = name.rfind(':');
    if (colon != std::string_view::npos && name.find(']', colon) == std::string_view::npos) {
        const std::string_view port = name.substr(colon + 1);
        // The port must be one to five decimal digits, so "host:" and "host:123456" are rejected.
        if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) {
                return std::isdigit(static_cast<unsigned char>(c));
            })) {
            return false;
        }
        name = name.substr(0, colon);
    }
    // A bracketed name may hold only hex digits, ":" and "." (an embedded IPv4 address), as in
    // "[fe80::1]". The size check keeps "[]" out of this branch, and the general check below
    // rejects it.
    if (name.size() > 2 && name.front() == '[' && name.back() == ']') {
        const std::string_view address = name.substr(1, name.size() - 2);
        return std::all_of(address.begin(), address.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
        });
    }
    // A leading "." or "-" is rejected, so ".example" and "-host" fail.
    return !name.empty() && name.front() != '.' && name.front() != '-' &&
           std::all_of(name.begin(), name.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.';
           });
}

}  // namespace

const std::string Parley::kDefaultHost = "api.parley.invalid";

std::string percentEncodedPathSegment(const std::string& text) {
    // A segment made only of dots is encoded in full: "." becomes "%2E" and ".." becomes "%2E%2E",
    // while "v1.2" keeps its dot.
    const bool onlyDots = !text.empty() && text.find_first_not_of('.') == std::string::npos;
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : text) {
        // The byte is taken as unsigned so that isalnum gets a valid argument and the nibble
        // lookups index 0–15. The `byte < 0x80` test escapes any character above 0x7F even where
        // the locale calls it alphanumeric, so 0xC3 becomes "%C3".
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = std::isalnum(byte) || c == '-' || c == '_' || c == '~' || (c == '.' && !onlyDots);
        if (plain && byte < 0x80) {
            encoded += c;
        } else {
            encoded += '%';
            // High nibble, then low nibble; "/" (0x2F) becomes "%2F".
            encoded += kDigits[byte >> 4];
            encoded += kDigits[byte & 0x0F];
        }
    }
    return encoded;
}

Parley::Configuration::Configuration(std::string token, std::optional<std::string> organizationIdentifier,
                                     std::string host, double timeoutInterval)
    : token(std::move(token)),
      organizationIdentifier(std::move(organizationIdentifier)),
      host(std::move(host)),
      timeoutInterval(timeoutInterval) {}

Parley::Parley(std::string apiToken)
    : Parley(Configuration(std::move(apiToken), std::nullopt, kDefaultHost, kDefaultTimeoutInterval)) {}

Parley::Parley(Configuration configuration) : Parley(std::move(configuration), sharedURLSession()) {}

Parley::Parley(Configuration configuration, std::shared_ptr<URLSessionProtocol> session)
    : configuration_(std::move(configuration)), session_(std::move(session)) {}

// Returns a copy taken under the lock, so the caller can walk it while sessions complete and
// remove themselves from the list.
std::vector<std::shared_ptr<Cancellable>> Parley::streamingSessions() const {
    std::lock_guard lock(streamingSessions_->mutex);
    return streamingSessions_->sessions;
}

std::optional<std::string> Parley::makeURL(const std::string& path) const {
    // The host is checked on every call. An invalid host yields no URL, and callers turn that into
    // ParleyError::invalidURL.
    if (!isHost(configuration_.host)) {
        return std::nullopt;
    }
    return "https://" + configuration_.host + path;
}

template <class R, class Body>
Result<URLRequest> Parley::jsonRequest(const std::string& path, const std::string& method,
                                       const std::optional<Body>& body) const {
    const auto url = makeURL(path);
    if (!url) {
        return Error(ParleyError::invalidURL);
    }
    // An absent body builds a request without one, as model and models do for their GETs.
    const JSONRequest<R> request = body ? JSONRequest<R>(*body, *url, method) : JSONRequest<R>(*url, method);
    auto built = request.makeURLRequest(configuration_.token, configuration_.organizationIdentifier,
                                        configuration_.timeoutInterval);
    if (built) {
        // The certificate file is copied only onto a request that was built.
        built.value().trustedCertificatesFile = configuration_.trustedCertificatesFile;
    }
    return built;
}

template <class R, class Body>
Result<URLRequest> Parley::multipartRequest(const std::string& path, const Body& body) const {
    const auto url = makeURL(path);
    if (!url) {
        return Error(ParleyError::invalidURL);
    }
    // Like jsonRequest, but the body is always a multipart form sent with POST.
    auto built = MultipartFormDataRequest<R>(body, *url, kPost)
                     .makeURLRequest(configuration_.token, configuration_.organizationIdentifier,
                                     configuration_.timeoutInterval);
    built.value().trustedCertificatesFile = configuration_.trustedCertificatesFile;
    return built;
}

template <class R>
void Parley::sendRequest(Result<URLRequest> request, Completion<R> completion) {
    // A request that could not be built completes at once on the caller's thread, and nothing is
    // sent.
    if (!request) {
        completion(request.error());
        return;
    }
    // The handler holds only the completion: a call does not need the client to outlive it.
    auto task = session_->dataTask(
        std::move(request).value(),
        [completion = std::move(completion)](std::optional<Bytes> data, std::optional<URLResponse> response,
                                             std::optional<Error> error) {
            completion(decodeResponse<R>(data, response, error));
        });
    task->resume();
}

template <class R, class Query>
std::shared_ptr<Cancellable> Parley::sendStreamingRequest(const std::string& path, Query query,
                                                          StreamResult<R> onResult,
                                                          StreamCompletion completion) {
    // Streaming requests are always POST with a JSON body; the query goes through streamingCopy
    // before it is encoded.
    auto request = jsonRequest<R>(path, kPost, std::optional<Query>(streamingCopy(std::move(query))));
    if (!request) {
        // On failure no session is created, onResult is never called, and the caller gets nullptr.
        if (completion) {
            completion(request.error());
        }
        return nullptr;
    }
    auto session = StreamingSession<R>::make(std::move(request).value());
    // Values and unreadable events both go to onResult as Results, so one callback sees them
    // interleaved.
    session->onReceiveContent = [onResult](StreamingSession<R>&, R value) { onResult(std::move(value)); };
    session->onProcessingError = [onResult](StreamingSession<R>&, Error error) {
        onResult(std::move(error));
    };
    // The list is held weakly, so a session that outlives the client does not keep the list alive;
    // if the client is gone, only the completion runs. The lock is released before the completion
    // runs, so the completion can call streamingSessions() without deadlocking on the
    // non-recursive mutex.
    session->onComplete = [list = std::weak_ptr(streamingSessions_), completion = std::move(completion)](
                              StreamingSession<R>& completed, std::optional<Error> error) {
        if (const auto sessions = list.lock()) {
            std::lock_guard lock(sessions->mutex);
            // Matched by address, because the callback receives the session by reference rather
            // than its shared_ptr.
            std::erase_if(sessions->sessions, [&](const auto& entry) { return entry.get() == &completed; });
        }
        if (completion) {
            completion(std::move(error));
        }
    };
    // Listed before it starts, so that a session that ends at once is never left behind in the list.
    {
        std::lock_guard lock(streamingSessions_->mutex);
        streamingSessions_->sessions.push_back(session);
    }
    session->perform();
    // The session is handed back as the Cancellable handle that stops the request.
    return session;
}

void Parley::completions(CompletionsQuery query, Completion<CompletionsResult> completion) {
    sendRequest(jsonRequest<CompletionsResult>("/v1/completions", kPost, std::optional(std::move(query))),
                std::move(completion));
}

std::shared_ptr<Cancellable> Parley::streamCompletions(CompletionsQuery query,
                                                       StreamResult<CompletionsResult> onResult,
                                                       StreamCompletion completion) {
    return sendStreamingRequest<CompletionsResult>("/v1/completions", std::move(query), std::move(onResult),
                                                   std::move(completion));
}

void Parley::images(ImagesQuery query, Completion<ImagesResult> completion) {
    sendRequest(jsonRequest<ImagesResult>("/v1/images/generations", kPost, std::optional(std::move(query))),
                std::move(completion));
}

void Parley::embeddings(EmbeddingsQuery query, Completion<EmbeddingsResult> completion) {
    sendRequest(jsonRequest<EmbeddingsResult>("/v1/embeddings", kPost, std::optional(std::move(query))),
                std::move(completion));
}

void Parley::chats(ChatQuery query, Completion<ChatResult> completion) {
    sendRequest(jsonRequest<ChatResult>("/v1/chat/completions", kPost, std::optional(std::move(query))),
                std::move(completion));
}

std::shared_ptr<Cancellable> Parley::streamChats(ChatQuery query, StreamResult<ChatStreamResult> onResult,
                                                 StreamCompletion completion) {
    return sendStreamingRequest<ChatStreamResult>("/v1/chat/completions", std::move(query),
                                                  std::move(onResult), std::move(completion));
}

void Parley::edits(EditsQuery query, Completion<EditsResult> completion) {
    sendRequest(jsonRequest<EditsResult>("/v1/edits", kPost, std::optional(std::move(query))),
                std::move(completion));
}

void Parley::model(ModelQuery query, Completion<ModelResult> completion) {
    // The identifier stays one segment; for example "a/b" requests "/v1/models/a%2Fb".
    sendRequest(jsonRequest<ModelResult>("/v1/models/" + percentEncodedPathSegment(query.model), kGet,
                                         std::optional<ModelQuery>()),
                std::move(completion));
}

void Parley::models(Completion<ModelsResult> completion) {
    // The empty optional only fixes the Body type; no body is sent.
    sendRequest(jsonRequest<ModelsResult>("/v1/models", kGet, std::optional<ModelQuery>()),
                std::move(completion));
}

void Parley::moderations(ModerationsQuery query, Completion<ModerationsResult> completion) {
    sendRequest(jsonRequest<ModerationsResult>("/v1/moderations", kPost, std::optional(std::move(query))),
                std::move(completion));
}

void Parley::audioTranscriptions(AudioTranscriptionQuery query,
                                 Completion<AudioTranscriptionResult> completion) {
    // The query is passed by reference to build the multipart body.
    sendRequest(multipartRequest<AudioTranscriptionResult>("/v1/audio/transcriptions", query),
                std::move(completion));
}

void Parley::audioTranslations(AudioTranslationQuery query, Completion<AudioTranslationResult> completion) {
    sendRequest(multipartRequest<AudioTranslationResult>("/v1/audio/translations", query),
                std::move(completion));
}

}  // namespace parley
