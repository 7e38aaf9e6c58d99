#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ZedEzedid/Internals/HttpClient/ZEDEHttpClientDelegate.h"
#include "ZedEzedid/Internals/HttpClient/ZEDEHttpClientProtocol.h"
#include "ZedEzedid/Internals/Ingestion/ZEDEIngestionProtocol.h"

namespace zedezedid {

// Query items in the order they are written.
using ZEDEQueryStrings = std::vector<std::pair<std::string, std::string>>;

// The base of the ingestions: an endpoint URL (base URL, API path, query),
// fixed headers and retry intervals; each container becomes one request
// through the shared HTTP client, whose delegate the ingestion is while it
// lives. Safe from any thread; lock order is ingestion, then client. Owned by
// a shared_ptr (an answer arriving after the ingestion is gone still reaches
// its completion, unlogged).
class ZEDEHttpIngestion : public ZEDEIngestionProtocol,
                          public ZEDEHttpClientDelegate,
                          public std::enable_shared_from_this<ZEDEHttpIngestion> {
public:
    // An empty `baseUrl` leaves the ingestion without an endpoint, silently.
    ZEDEHttpIngestion(std::shared_ptr<ZEDEHttpClientProtocol> httpClient, const std::string& baseUrl,
                      std::string apiPath, ZEDEStringDictionary headers, ZEDEQueryStrings queryStrings,
                      std::vector<double> retryIntervals = kZEDEDefaultRetryIntervals,
                      long maxNumberOfConnections = 4);
    ~ZEDEHttpIngestion() override;
    ZEDEHttpIngestion(const ZEDEHttpIngestion&) = delete;
    ZEDEHttpIngestion& operator=(const ZEDEHttpIngestion&) = delete;

    bool isReadyToSend() override { return true; }
    // Whether a base URL was taken; logs wait in the store until one is.
    bool hasEndpoint() override;
    // With a new random call id in place of the batch id.
    void sendAsync(const std::shared_ptr<ZEDELogContainer>& container,
                   ZEDESendAsyncCompletionHandler completionHandler) override;
    void sendAsync(const std::shared_ptr<ZEDELogContainer>& container, const std::optional<std::string>& eTag,
                   const std::string& callId, ZEDESendAsyncCompletionHandler completionHandler);
    // Only stores the flag; a disabled ingestion answers every send with code 3.
    void setEnabled(bool isEnabled, bool deleteData) override;
    bool isEnabled();

    std::string baseURL();
    // Moves the endpoint to another base, keeping the query. Only https, or
    // http to a loopback address, is taken; one trailing "/" is dropped.
    // Anything else leaves the URL as it was, with one Error line.
    void setBaseURL(const std::string& baseURL);
    // Nothing until a base URL was taken.
    std::optional<std::string> sendURL();
    const std::vector<double>& callsRetryIntervals() const { return callsRetryIntervals_; }
    long maxNumberOfConnections() const { return maxNumberOfConnections_; }

    // Base URL (one trailing "/" dropped) + API path + "?" and the
    // percent-encoded query; nothing when that is not an https URL, or an
    // http URL to a loopback address.
    static std::optional<std::string> buildURLWithBaseURL(const std::string& baseURL,
                                                          const std::string& apiPath,
                                                          const ZEDEQueryStrings& queryStrings);
    // The value of the answer's "ETag" header, its name compared without case.
    static std::optional<std::string> eTagFromResponse(const std::optional<ZEDEHttpResponse>& response);
    // The URL with its user name and password masked.
    static std::string maskedURL(const std::string& url);
    // "name = value" of every header joined by ", ", with "App-Secret",
    // every token of "apikey" and every ticket of "Tickets" masked.
    static std::string maskedHeaders(const ZEDEStringDictionary& headers);

    // Logs URL and headers, masked, at verbose level.
    void willSendHTTPRequestToURL(const std::string& url, const ZEDEStringDictionary& headers) override;

protected:
    // Steps the subclasses fill in.
    virtual std::optional<ZEDEStringDictionary> getHeadersWithData(
        const std::shared_ptr<ZEDELogContainer>& container, const std::optional<std::string>& eTag);
    virtual std::optional<Data> getPayloadWithData(const std::shared_ptr<ZEDELogContainer>& container);
    virtual std::optional<std::string> obfuscateResponsePayload(const std::string& payload);
    std::string getHttpMethod() const { return "POST"; }
    void printResponse(const std::optional<ZEDEHttpResponse>& response, const std::optional<Data>& body,
                       const std::optional<ZEDEError>& error);

    const ZEDEStringDictionary& httpHeaders() const { return httpHeaders_; }

private:
    std::recursive_mutex mutex_;
    const std::shared_ptr<ZEDEHttpClientProtocol> httpClient_;
    const std::string apiPath_;
    const ZEDEStringDictionary httpHeaders_;
    const ZEDEQueryStrings queryStrings_;
    const std::vector<double> callsRetryIntervals_;
    const long maxNumberOfConnections_;
    bool enabled_ = true;
    std::string baseURL_;
    std::optional<std::string> sendURL_;
};

}  // namespace zedezedid
