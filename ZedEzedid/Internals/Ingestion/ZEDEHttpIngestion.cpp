/*
 * Sends log containers as HTTP POST requests to an endpoint built from a base URL, API path and
 * query, through a shared HTTP client, and logs each request and answer with secrets masked.
 * setBaseURL checks and rebuilds the endpoint under the mutex, and sendAsync reads it there
 * together with the enabled flag. sendAsync then asks the subclass hooks for headers and payload
 * and hands the request to the client. The client's answer is logged by printResponse while the
 * ingestion still lives, and it is always passed to the completion. A small curl URL wrapper does
 * the parsing and the masking of URL credentials.
 */
#include "ZedEzedid/Internals/Ingestion/ZEDEHttpIngestion.h"

#include <arpa/inet.h>

#include "Platform/Foundation/CurlLibrary.h"
#include "Platform/Foundation/UrlError.h"
#include "ZedEzedid/Internals/HttpClient/ZEDEHttpUtil.h"
#include "ZedEzedid/Internals/Util/ZEDELogger.h"
#include "ZedEzedid/Internals/Util/ZEDEUuid.h"

namespace zedezedid {
namespace {

// A parsed URL, freed with the object. Without the HTTP library no URL is
// valid, as nothing could be sent to it.
class Url {
public:
    // Parses only when the curl library table is loaded. A failed set leaves valid_ false but
    // keeps the handle, which the destructor still frees.
    explicit Url(const std::string& text)
        : handle_(platform::curlLibrary().table != nullptr ? platform::loadedCurl().url() : nullptr) {
        valid_ = handle_ != nullptr &&
                 platform::loadedCurl().urlSet(handle_, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK;
    }
    ~Url() {
        if (handle_ != nullptr) {
            platform::loadedCurl().urlCleanup(handle_);
        }
    }
    Url(const Url&) = delete;
    Url& operator=(const Url&) = delete;

    bool valid() const { return valid_; }
    // Returns nothing when the part is absent or there is no handle. The text curl allocates is
    // copied, then released with curl's own free.
    std::optional<std::string> part(CURLUPart which) const {
        char* text = nullptr;
        if (handle_ == nullptr || platform::loadedCurl().urlGet(handle_, which, &text, 0) != CURLUE_OK) {
            return std::nullopt;
        }
        std::string value = text;
        platform::loadedCurl().free(text);
        return value;
    }
    bool set(CURLUPart which, const char* value, unsigned flags = 0) {
        return handle_ != nullptr && platform::loadedCurl().urlSet(handle_, which, value, flags) == CURLUE_OK;
    }

private:
    CURLU* handle_;
    bool valid_ = false;
};

bool isLoopbackHost(const std::string& host) {
    in_addr address{};
    return host == "localhost" || host == "[::1]" ||
           (inet_pton(AF_INET, host.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127);
}

// Puts the separator only after non-empty text: {"a","b"} gives "a, b", {"","b"} gives "b", and an
// empty vector gives "".
std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string text;
    for (const auto& part : parts) {
        text += (text.empty() ? "" : separator) + part;
    }
    return text;
}

// Splits on every comma and masks each piece on its own, so "k1,,k2" gives three masked tokens,
// the middle one empty. A value without commas is one token.
std::string maskedTokens(const std::string& value) {
    std::vector<std::string> tokens;
    std::size_t start = 0;
    for (std::size_t comma = value.find(','); comma != std::string::npos; comma = value.find(',', start)) {
        tokens.push_back(ZEDEHttpUtil::hideSecret(value.substr(start, comma - start)));
        start = comma + 1;
    }
    tokens.push_back(ZEDEHttpUtil::hideSecret(value.substr(start)));
    return joined(tokens, ",");
}

// Every ticket of the JSON object masked; the whole value when it is no object.
std::string maskedTickets(const std::string& value) {
    // Parsing without exceptions turns text that is not JSON into a discarded value, which is not
    // an object, so the whole value is masked. ordered_json keeps the key order.
    auto tickets = nlohmann::ordered_json::parse(value, nullptr, false);
    if (!tickets.is_object()) {
        return ZEDEHttpUtil::hideSecret(value);
    }
    for (auto& ticket : tickets) {
        // A non-string ticket is dumped to JSON text before masking, so every member ends up as a
        // string.
        ticket = ZEDEHttpUtil::hideSecret(ticket.is_string() ? ticket.get<std::string>() : ticket.dump());
    }
    return tickets.dump();
}

}  // namespace

ZEDEHttpIngestion::ZEDEHttpIngestion(std::shared_ptr<ZEDEHttpClientProtocol> httpClient,
                                     const std::string& baseUrl, std::string apiPath,
                                     ZEDEStringDictionary headers, ZEDEQueryStrings queryStrings,
                                     std::vector<double> retryIntervals, long maxNumberOfConnections)
    : httpClient_(std::move(httpClient)),
      apiPath_(std::move(apiPath)),
      httpHeaders_(std::move(headers)),
      queryStrings_(std::move(queryStrings)),
      callsRetryIntervals_(std::move(retryIntervals)),
      maxNumberOfConnections_(maxNumberOfConnections) {
    // A null client is accepted here; every later send is then answered with the disabled error.
    if (httpClient_) {
        httpClient_->setDelegate(this);
    }
    // Skipped for an empty base, which would otherwise fail the check and log an Error.
    if (!baseUrl.empty()) {
        setBaseURL(baseUrl);
    }
}

ZEDEHttpIngestion::~ZEDEHttpIngestion() {
    // Clears the delegate only while it still points here, so an object that has since taken over
    // the shared client keeps its registration.
    if (httpClient_ && httpClient_->delegate() == this) {
        httpClient_->setDelegate(nullptr);
    }
}

void ZEDEHttpIngestion::sendAsync(const std::shared_ptr<ZEDELogContainer>& container,
                                  ZEDESendAsyncCompletionHandler completionHandler) {
    // Sends without an ETag; a fresh UUID text is the call id handed back to the completion.
    sendAsync(container, std::nullopt, ZEDEMakeUuidString(), std::move(completionHandler));
}

void ZEDEHttpIngestion::sendAsync(const std::shared_ptr<ZEDELogContainer>& container,
                                  const std::optional<std::string>& eTag, const std::string& callId,
                                  ZEDESendAsyncCompletionHandler completionHandler) {
    std::unique_lock lock(mutex_);
    if (!enabled_ || !sendURL_ || !httpClient_) {
        // Answered at once, so the caller's slot for this batch is freed.
        lock.unlock();
        // The handler runs after unlocking, so it does not hold the ingestion's mutex while it
        // works.
        if (completionHandler) {
            completionHandler(callId, std::nullopt, std::nullopt,
                              ZEDEError::telemetry(kZEDEDisabledErrorCode, kZEDEDisabledErrorDesc));
        }
        return;
    }
    // With the base hooks this falls back to an empty header dictionary and no payload.
    const auto headers = getHeadersWithData(container, eTag).value_or(ZEDEStringDictionary{});
    const auto payload = getPayloadWithData(container);
    // If the object is not owned by a shared_ptr, weak is empty and no answer is logged.
    const std::weak_ptr<ZEDEHttpIngestion> weak = weak_from_this();
    // Called with mutex_ still held, so sendURL_ and the flag cannot change between the check
    // above and the request.
    httpClient_->sendAsync(*sendURL_, getHttpMethod(), headers, payload, callsRetryIntervals_, true,
                           [weak, callId, completionHandler = std::move(completionHandler)](
                               const auto& data, const auto& response, const auto& error) {
                               if (const auto self = weak.lock()) {
                                   self->printResponse(response, data, error);
                               }
                               if (completionHandler) {
                                   completionHandler(callId, response, data, error);
                               }
                           });
}

// The second argument is ignored; no stored data is touched.
void ZEDEHttpIngestion::setEnabled(bool isEnabled, bool) {
    std::lock_guard lock(mutex_);
    enabled_ = isEnabled;
}

bool ZEDEHttpIngestion::isEnabled() {
    std::lock_guard lock(mutex_);
    return enabled_;
}

std::string ZEDEHttpIngestion::baseURL() {
    std::lock_guard lock(mutex_);
    return baseURL_;
}

bool ZEDEHttpIngestion::hasEndpoint() {
    std::lock_guard lock(mutex_);
    return sendURL_.has_value();
}

std::optional<std::string> ZEDEHttpIngestion::sendURL() {
    std::lock_guard lock(mutex_);
    return sendURL_;
}

void ZEDEHttpIngestion::setBaseURL(const std::string& baseURL) {
    std::lock_guard lock(mutex_);
    // The URL is built first and the fields change only on success, so a refused base keeps both
    // baseURL_ and sendURL_ as they were.
    auto url = buildURLWithBaseURL(baseURL, apiPath_, queryStrings_);
    if (!url) {
        ZEDELogError(kZEDELogTag, [&] {
            // Shows the current send URL, or "(null)" when none was taken yet, with any
            // credentials in either URL masked.
            return "Failed to update HTTP URL " + maskedURL(sendURL_.value_or("(null)")) + " with " +
                   maskedURL(baseURL) + ": only https, or http to a loopback address, is accepted.";
        });
        return;
    }
    baseURL_ = baseURL;
    sendURL_ = std::move(url);
}

std::optional<std::string> ZEDEHttpIngestion::buildURLWithBaseURL(const std::string& baseURL,
                                                                  const std::string& apiPath,
                                                                  const ZEDEQueryStrings& queryStrings) {
    std::string base = baseURL;
    // Only one slash is dropped: a base ending in "//" keeps one slash before the API path.
    if (!base.empty() && base.back() == '/') {
        base.pop_back();
    }
    Url url(base + apiPath);
    if (!url.valid()) {
        return std::nullopt;
    }
    const auto scheme = url.part(CURLUPART_SCHEME);
    const auto host = url.part(CURLUPART_HOST);
    // Any other scheme, or http to a host that is not loopback, gives nothing.
    if (!scheme || !host || !(*scheme == "https" || (*scheme == "http" && isLoopbackHost(*host)))) {
        return std::nullopt;
    }
    // Clears any query carried by the base or the API path, so only the query items below end up
    // in the URL.
    url.set(CURLUPART_QUERY, nullptr);
    for (const auto& [name, value] : queryStrings) {
        const std::string item = name + "=" + value;
        // Each item is appended with "&" between items and percent-encoded, so
        // {"api-version","1.0.0"} becomes "?api-version=1.0.0". One failed item drops the whole
        // URL.
        if (!url.set(CURLUPART_QUERY, item.c_str(), CURLU_APPENDQUERY | CURLU_URLENCODE)) {
            return std::nullopt;
        }
    }
    return url.part(CURLUPART_URL);
}

std::optional<std::string> ZEDEHttpIngestion::eTagFromResponse(
    const std::optional<ZEDEHttpResponse>& response) {
    return response ? response->valueForHeader("etag") : std::nullopt;
}

std::string ZEDEHttpIngestion::maskedURL(const std::string& text) {
    Url url(text);
    // Unparsable text, or a URL without user or password, comes back exactly as given, not in
    // curl's reassembled form.
    if (!url.valid()) {
        return text;
    }
    const auto user = url.part(CURLUPART_USER);
    const auto password = url.part(CURLUPART_PASSWORD);
    if (!user && !password) {
        return text;
    }
    if (user) {
        url.set(CURLUPART_USER, ZEDEHttpUtil::hideSecret(*user).c_str());
    }
    if (password) {
        url.set(CURLUPART_PASSWORD, ZEDEHttpUtil::hideSecret(*password).c_str());
    }
    // Only when reassembly fails is the whole URL replaced by "***".
    return url.part(CURLUPART_URL).value_or("***");
}

std::string ZEDEHttpIngestion::maskedHeaders(const ZEDEStringDictionary& headers) {
    std::vector<std::string> entries;
    // Headers other than the three named ones are shown as they are. Names are compared exactly,
    // case included.
    for (const auto& [name, value] : headers) {
        std::string shown = value;
        if (name == "App-Secret") {
            shown = ZEDEHttpUtil::hideSecret(value);
        } else if (name == "apikey") {
            shown = maskedTokens(value);
        } else if (name == "Tickets") {
            shown = maskedTickets(value);
        }
        entries.push_back(name + " = " + shown);
    }
    return joined(entries, ", ");
}

void ZEDEHttpIngestion::willSendHTTPRequestToURL(const std::string& url,
                                                 const ZEDEStringDictionary& headers) {
    // Returns before any masking work when the log level is above Verbose.
    if (ZEDELogger::currentLogLevel() > ZEDELogLevel::Verbose) {
        return;
    }
    ZEDELogVerbose(kZEDELogTag, [&] { return "URL: " + maskedURL(url); });
    ZEDELogVerbose(kZEDELogTag, [&] { return "Headers: " + maskedHeaders(headers); });
}

std::optional<ZEDEStringDictionary> ZEDEHttpIngestion::getHeadersWithData(
    const std::shared_ptr<ZEDELogContainer>&, const std::optional<std::string>&) {
    return std::nullopt;
}

std::optional<Data> ZEDEHttpIngestion::getPayloadWithData(const std::shared_ptr<ZEDELogContainer>&) {
    return std::nullopt;
}

// Nothing by default, so the base class logs "(null)" as every response payload.
std::optional<std::string> ZEDEHttpIngestion::obfuscateResponsePayload(const std::string&) {
    return std::nullopt;
}

void ZEDEHttpIngestion::printResponse(const std::optional<ZEDEHttpResponse>& response,
                                      const std::optional<Data>& body,
                                      const std::optional<ZEDEError>& error) {
    // A transport error is logged at Debug only, and the body is not logged at all.
    if (error) {
        ZEDELogDebug(kZEDELogTag, [&] {
            return "HTTP request error with code: " + std::to_string(error->code) +
                   ", domain: " + error->domain + ", description: " + error->localizedDescription;
        });
        return;
    }
    if (ZEDELogger::currentLogLevel() > ZEDELogLevel::Verbose) {
        return;
    }
    std::optional<std::string> payload;
    // A missing or empty body leaves payload unset, and it prints as "(null)".
    if (body && !body->empty()) {
        const std::string text(body->begin(), body->end());
        const std::string type = response ? response->valueForHeader("Content-Type").value_or("") : "";
        // rfind at position 0 tests a case-sensitive prefix, so "application/json; charset=utf-8"
        // takes this branch. JSON that fails to parse reaches the hook as raw text.
        if (type.rfind("application/json", 0) == 0) {
            const auto json = nlohmann::ordered_json::parse(text, nullptr, false);
            payload = obfuscateResponsePayload(json.is_discarded() ? text : ZEDEJsonText(json, true));
        } else if (type.empty() || type.rfind("text/", 0) == 0 || type.rfind("application/", 0) == 0) {
            payload = obfuscateResponsePayload(text);
        } else {
            payload = "<binary>";
        }
    }
    // Status 0 stands for a missing response head.
    const long status = response ? response->statusCode : 0;
    ZEDELogVerbose(kZEDELogTag, [&] {
        return "HTTP response received with status code: " + std::to_string(status) + ", payload:\n" +
               payload.value_or("(null)");
    });
}

}  // namespace zedezedid
