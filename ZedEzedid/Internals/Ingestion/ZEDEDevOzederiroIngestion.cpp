/*
 * Prepares uploads to the event endpoint on top of ZEDEHttpIngestion. sendAsync checks the
 * container and passes on its batch id. getHeadersWithData and getPayloadWithData supply the
 * request's headers and body. The headers gather the distinct target tokens of all logs into
 * "apikey", the current time in milliseconds into "Upload-Time", and the cached tickets for each
 * Common Schema log's ticket keys, as one JSON object, into "Tickets". The body holds one compact
 * JSON line per log.
 */
#include "ZedEzedid/Internals/Ingestion/ZEDEDevOzederiroIngestion.h"

#include <chrono>
#include <set>

#include "ZedEzedid/Internals/HttpClient/ZEDETicketCache.h"
#include "ZedEzedid/Internals/Ingestion/ZEDEIngestionContainerCheck.h"
#include "ZedEzedid/Internals/Model/CommonSchema/ZEDECSExtensions.h"
#include "ZedEzedid/Internals/Model/CommonSchema/ZEDECommonSchemaLog.h"
#include "ZedEzedid/Internals/Model/CommonSchema/ZEDEProtocolExtension.h"
#include "ZedEzedid/Internals/Model/ZEDELogContainer.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"

namespace zedezedid {

std::string ZEDEDevOzederiroIngestion::clientVersion() {
    return "ACS-iOS-ObjectiveC-no-" + ZEDEUtility::sdkVersion() + "-no";
}

ZEDEDevOzederiroIngestion::ZEDEDevOzederiroIngestion(std::shared_ptr<ZEDEHttpClientProtocol> httpClient,
                                                     const std::string& baseUrl)
    : ZEDEHttpIngestion(
          std::move(httpClient), baseUrl, "/DevOzederiro/1.0",
          {{"Content-Type", "application/x-json-stream; charset=utf-8"}, {"Client-Version", clientVersion()}},
          {}, kZEDEDefaultRetryIntervals, 2) {}

void ZEDEDevOzederiroIngestion::sendAsync(const std::shared_ptr<ZEDELogContainer>& container,
                                          ZEDESendAsyncCompletionHandler completionHandler) {
    // When ZEDECheckContainer rejects the container it answers the completion itself, so returning
    // here keeps the completion from running twice.
    if (!ZEDECheckContainer(container, completionHandler)) {
        return;
    }
    const auto batchId = ZEDEBatchIdOf(container);
    // A container without a batch id is sent with an empty id, while the wrapped completion still
    // gets the optional id.
    ZEDEHttpIngestion::sendAsync(container, std::nullopt, batchId.value_or(""),
                                 ZEDEAnswerWithBatchId(batchId, std::move(completionHandler)));
}

std::optional<ZEDEStringDictionary> ZEDEDevOzederiroIngestion::getHeadersWithData(
    const std::shared_ptr<ZEDELogContainer>& container, const std::optional<std::string>&) {
    auto headers = httpHeaders();
    // Without a container only the base headers are returned, with no "apikey" or "Upload-Time".
    if (!container) {
        return headers;
    }
    // The set sorts and removes duplicates: tokens "b", "a", "b" give "apikey" "a,b".
    std::set<std::string> tokens;
    // ordered_json keeps each ticket key at the position where it first appeared; a later log with
    // the same key overwrites its value there.
    nlohmann::ordered_json tickets = nlohmann::ordered_json::object();
    for (const auto& log : container->logs) {
        if (const auto logTokens = log->transmissionTargetTokens()) {
            tokens.insert(logTokens->begin(), logTokens->end());
        }
        const auto schemaLog = std::dynamic_pointer_cast<ZEDECommonSchemaLog>(log);
        // Logs that are not Common Schema logs still add their tokens but no tickets.
        if (!schemaLog || !schemaLog->ext || !schemaLog->ext->protocolExt ||
            !schemaLog->ext->protocolExt->ticketKeys) {
            continue;
        }
        for (const auto& key : *schemaLog->ext->protocolExt->ticketKeys) {
            // Keys with no cached ticket are skipped; if none is found, no "Tickets" header is
            // sent.
            if (const auto ticket = ZEDETicketCache::sharedInstance().ticketFor(key)) {
                tickets[key] = *ticket;
            }
        }
    }
    // Joined with a separator after every token but the last, an empty
    // token included.
    std::string apiKey;
    for (auto token = tokens.begin(); token != tokens.end(); ++token) {
        apiKey += (token == tokens.begin() ? "" : ",") + *token;
    }
    // Set even when no log has a token, as an empty string.
    headers["apikey"] = apiKey;
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    // Milliseconds since the system clock's epoch, as decimal digits.
    headers["Upload-Time"] = std::to_string(now.count());
    if (!tickets.empty()) {
        // A ticket comes from the application's token callback unchecked:
        // bytes that are not UTF-8 are written as U+FFFD instead of throwing
        // out of the send.
        headers["Tickets"] = tickets.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    }
    return headers;
}

std::optional<Data> ZEDEDevOzederiroIngestion::getPayloadWithData(
    const std::shared_ptr<ZEDELogContainer>& container) {
    if (!container) {
        return std::nullopt;
    }
    std::string body;
    for (const auto& log : container->logs) {
        // A log that serializes to nothing still adds an empty line, so the body has one line per
        // log.
        body += log->serializeLogWithPrettyPrinting(false).value_or("") + "\n";
    }
    return ZEDEDataOf(body);
}

std::optional<std::string> ZEDEDevOzederiroIngestion::obfuscateResponsePayload(const std::string& payload) {
    // An empty token value does not match [^"]+ and stays as it is.
    return ZEDEUtility::obfuscateString(payload, R"("token"\s*:\s*"[^"]+")", R"("token" : "***")");
}

}  // namespace zedezedid
