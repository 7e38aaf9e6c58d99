/*
 * Runs blocking HTTP transfers through a curl library loaded at run time, in two kinds. get
 * fetches an address with fixed time limits and follows redirects, collecting the body through
 * appendToBody. send builds a request with its own method, headers and body, follows no redirects,
 * and either collects the body or streams each piece to the caller's handler. In send, one
 * Transfer shared by receiveBody and checkProgress carries the cancel flag, the idle limit and why
 * a transfer stopped, and classify turns that into a Response::Failure. On any failure the body is
 * cleared and error holds readable text.
 */
#include "Platform/Foundation/Http.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

#include "Platform/Foundation/CurlLibrary.h"
#include "Platform/Foundation/SigpipeGuard.h"

namespace platform::Http {
namespace {

// These four limits serve get only; send uses the request's idle limit instead.
constexpr long kConnectTimeoutSeconds = 15;
constexpr long kStallSeconds = 30;
constexpr long kTotalTimeoutSeconds = 300;
constexpr long kMaxRedirects = 10;
constexpr const char* kUserAgent = "Scrivloom";

// A transfer's first step: the library, or (as the failure the caller
// gets) why it cannot be had.
bool libraryLoaded(Response& response) {
    const auto& library = curlLibrary();
    // A null table means the library could not be loaded; its failure text becomes the response's
    // error.
    if (library.table == nullptr) {
        response.error = "HTTP transfers are not available: " + library.failure;
        response.failure = Response::Failure::other;
        return false;
    }
    return true;
}

struct Download {
    std::vector<std::uint8_t>* body;
    bool tooLarge = false;
};

size_t appendToBody(char* data, size_t size, size_t count, void* user) {
    auto* download = static_cast<Download*>(user);
    const size_t bytes = size * count;
    // A piece that would pass the limit is refused whole: with 10 bytes of room left and a piece
    // of 16, none of it is kept.
    if (download->body->size() + bytes > kMaxBodyBytes) {
        download->tooLarge = true;
        return 0;  // makes curl stop with a write error
    }
    download->body->insert(download->body->end(), data, data + bytes);
    return bytes;
}

// Deleters that free the handle and the header list on every return path.
struct EasyCleanup {
    void operator()(CURL* curl) const { loadedCurl().easyCleanup(curl); }
};

struct ListCleanup {
    void operator()(curl_slist* list) const { loadedCurl().slistFreeAll(list); }
};

// What the callbacks of one `send` share.
struct Transfer {
    CURL* handle = nullptr;
    const Request* request = nullptr;
    const BodyHandler* onBody = nullptr;
    std::vector<std::uint8_t>* body = nullptr;
    bool tooLarge = false;
    bool stoppedByHandler = false;
    // When bytes last moved either way, and how many had, for the request's
    // limit on silence.
    std::chrono::steady_clock::time_point lastMoved = std::chrono::steady_clock::now();
    // The byte counts last seen by checkProgress; a change in either one restarts the silence
    // clock.
    curl_off_t received = 0;
    curl_off_t sent = 0;
    bool silentTooLong = false;
};

bool isCancelled(const Request& request) {
    // A request without a cancel flag cannot be cancelled.
    return request.cancel && request.cancel->load();
}

size_t receiveBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    // Returning 0 makes curl end with a write error; stoppedByHandler lets classify report that as
    // a cancellation.
    if (isCancelled(*transfer->request)) {
        transfer->stoppedByHandler = true;
        return 0;
    }
    if (transfer->onBody != nullptr) {
        // The status is read from the handle on each call, so the handler gets the status of the
        // response this piece belongs to.
        long status = 0;
        loadedCurl().easyGetinfo(transfer->handle, CURLINFO_RESPONSE_CODE, &status);
        const std::span<const std::uint8_t> piece(reinterpret_cast<const std::uint8_t*>(data), bytes);
        // A handler that answers false ends the transfer, and the transfer is reported as
        // cancelled, not as an error.
        if (!(*transfer->onBody)(status, piece)) {
            transfer->stoppedByHandler = true;
            return 0;
        }
        return bytes;
    }
    // Without a handler, the collected body is capped as in get.
    if (transfer->body->size() + bytes > kMaxBodyBytes) {
        transfer->tooLarge = true;
        return 0;
    }
    transfer->body->insert(transfer->body->end(), data, data + bytes);
    return bytes;
}

// curl asks this at least once a second, also while the peer is silent, so a
// cancellation takes effect even when no data arrives, and a silence longer
// than the request allows ends the transfer. (curl's own low-speed check
// averages over whole seconds that include the upload just sent, and gave a
// silent peer several seconds more than allowed.)
int checkProgress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent) {
    auto* transfer = static_cast<Transfer*>(user);
    if (isCancelled(*transfer->request)) {
        return 1;
    }
    const auto now = std::chrono::steady_clock::now();
    // Bytes moving either way restart the silence clock.
    if (received != transfer->received || sent != transfer->sent) {
        transfer->received = received;
        transfer->sent = sent;
        transfer->lastMoved = now;
        return 0;
    }
    const std::chrono::duration<double> silence = now - transfer->lastMoved;
    // With idleTimeoutSeconds at 5, a call 5.2 s after bytes last moved sets silentTooLong and
    // answers 1, which makes curl abort.
    transfer->silentTooLong = silence.count() > transfer->request->idleTimeoutSeconds;
    return transfer->silentTooLong ? 1 : 0;
}

Response::Failure classify(CURLcode result, const Transfer& transfer, const Request& request) {
    // Silence is tested first because curl reports the progress callback's stop as
    // CURLE_ABORTED_BY_CALLBACK, which would otherwise read as a cancellation.
    if (transfer.silentTooLong) {
        return Response::Failure::timedOut;
    }
    // stoppedByHandler covers receiveBody's stop, which curl reports as a write error rather than
    // an abort.
    if (transfer.stoppedByHandler || result == CURLE_ABORTED_BY_CALLBACK || isCancelled(request)) {
        return Response::Failure::cancelled;
    }
    switch (result) {
        case CURLE_OPERATION_TIMEDOUT:
            return Response::Failure::timedOut;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return Response::Failure::cannotFindHost;
        case CURLE_COULDNT_CONNECT:
            return Response::Failure::cannotConnect;
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
            return Response::Failure::connectionLost;
        default:
            return Response::Failure::other;
    }
}

bool answerHasBody(const std::string& method, long status) {
    // HEAD answers, 1xx, 204 and 304 carry no body under HTTP's rules; status 0, meaning no
    // response, also counts as none.
    return method != "HEAD" && status >= 200 && status != 204 && status != 304;
}

Response perform(const Request& request, const BodyHandler* onBody) {
    Response response;
    if (!libraryLoaded(response)) {
        return response;
    }
    const std::unique_ptr<CURL, EasyCleanup> curl(loadedCurl().easyInit());
    if (!curl) {
        response.error = "could not start a transfer";
        response.failure = Response::Failure::other;
        return response;
    }
    std::unique_ptr<curl_slist, ListCleanup> headerList;
    for (const auto& [name, value] : request.headers) {
        // A line break would end the header and let the rest pose as headers or a body of its own.
        if (name.find_first_of("\r\n:") != std::string::npos ||
            value.find_first_of("\r\n") != std::string::npos) {
            response.error = "a request header holds a line break or a misplaced colon";
            response.failure = Response::Failure::other;
            return response;
        }
        // A header with an empty value needs curl's "Name;" form to be sent at all.
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        curl_slist* extended = loadedCurl().slistAppend(headerList.get(), line.c_str());
        if (extended == nullptr) {
            response.error = "could not build the request headers";
            response.failure = Response::Failure::other;
            return response;
        }
        // Ownership is released first because extended is usually the same list head, and
        // resetting straight to it would free the list it heads; if the append fails, headerList
        // still owns the old list.
        headerList.release();
        headerList.reset(extended);
    }
    char errorText[CURL_ERROR_SIZE] = {};
    // The Transfer points at response.body, so collected pieces land straight in the answer.
    Transfer transfer{curl.get(), &request, onBody, &response.body};
    CURL* handle = curl.get();
    // The idle limit in whole milliseconds, rounded up and at least 1: 2.5 s gives 2500, and
    // 0.0004 s gives 1 rather than 0.
    const long idleMilliseconds =
        std::max(1L, static_cast<long>(std::ceil(request.idleTimeoutSeconds * 1000)));
    loadedCurl().easySetopt(handle, CURLOPT_URL, request.url.c_str());
    loadedCurl().easySetopt(handle, CURLOPT_ERRORBUFFER, errorText);
    // Only http and https, with no redirects followed, so a 3xx answer comes back as the response
    // itself.
    loadedCurl().easySetopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    loadedCurl().easySetopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    loadedCurl().easySetopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    loadedCurl().easySetopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.trustedCertificatesFile.empty()) {
        loadedCurl().easySetopt(handle, CURLOPT_CAINFO, request.trustedCertificatesFile.c_str());
        // With a bundle given, the system certificate directory is dropped, so only that file's
        // certificates are trusted.
        loadedCurl().easySetopt(handle, CURLOPT_CAPATH, nullptr);
    }
    loadedCurl().easySetopt(handle, CURLOPT_NOSIGNAL, 1L);
    // The connection must also be made within the idle limit.
    loadedCurl().easySetopt(handle, CURLOPT_CONNECTTIMEOUT_MS, idleMilliseconds);
    // A streaming handler gets no size cap; only a collected body is limited.
    if (onBody == nullptr) {
        loadedCurl().easySetopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxBodyBytes));
    }
    // An empty string asks for every encoding curl supports, and curl decodes the answer.
    loadedCurl().easySetopt(handle, CURLOPT_ACCEPT_ENCODING, "");
    loadedCurl().easySetopt(handle, CURLOPT_USERAGENT, kUserAgent);
    // The method is sent as given; HEAD also needs NOBODY so curl does not wait for a body.
    loadedCurl().easySetopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    if (request.method == "HEAD") {
        loadedCurl().easySetopt(handle, CURLOPT_NOBODY, 1L);
    }
    if (request.body) {
        // Never a null pointer: curl would then read the body from standard input.
        static const char kNoBytes[1] = {};
        const void* bytes = request.body->empty() ? kNoBytes : static_cast<const void*>(request.body->data());
        loadedCurl().easySetopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                                static_cast<curl_off_t>(request.body->size()));
        loadedCurl().easySetopt(handle, CURLOPT_POSTFIELDS, bytes);
    }
    loadedCurl().easySetopt(handle, CURLOPT_HTTPHEADER, headerList.get());
    loadedCurl().easySetopt(handle, CURLOPT_WRITEFUNCTION, receiveBody);
    loadedCurl().easySetopt(handle, CURLOPT_WRITEDATA, &transfer);
    loadedCurl().easySetopt(handle, CURLOPT_XFERINFOFUNCTION, checkProgress);
    loadedCurl().easySetopt(handle, CURLOPT_XFERINFODATA, &transfer);
    // Turns on checkProgress, which the cancel and silence checks need.
    loadedCurl().easySetopt(handle, CURLOPT_NOPROGRESS, 0L);

    // With CURLOPT_NOSIGNAL the library leaves SIGPIPE alone, and a TLS write
    // to a peer that hung up would raise it.
    const SigpipeGuard guard;
    const CURLcode result =
        isCancelled(request) ? CURLE_ABORTED_BY_CALLBACK : loadedCurl().easyPerform(handle);
    long status = 0;
    // The status is read even after a failure; it stays 0 when no response came.
    loadedCurl().easyGetinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    response.status = status;
    if (result == CURLE_OK) {
        response.hasBody = answerHasBody(request.method, status);
        return response;
    }
    response.failure = classify(result, transfer, request);
    // The reasons set by this code's own callbacks take precedence over curl's generic text.
    if (transfer.silentTooLong) {
        response.error = "the peer was silent for longer than the request allows";
    } else if (response.failure == Response::Failure::cancelled) {
        response.error = "the transfer was cancelled";
    } else if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
        response.error = "the response is larger than " + std::to_string(kMaxBodyBytes) + " bytes";
    } else {
        // curl's detailed message if it wrote one, otherwise its general text for the code.
        response.error = errorText[0] != '\0' ? errorText : loadedCurl().easyStrerror(result);
    }
    // A failed transfer never returns part of a body.
    response.body.clear();
    return response;
}

}  // namespace

bool Response::ok() const {
    // Success means no error and either no status (0) or a 2xx one; a 404 with an empty error is
    // not ok.
    return error.empty() && (status == 0 || (status >= 200 && status < 300));
}

// Unlike send, get sets only error text and leaves failure at its default.
Response get(const std::string& url) {
    Response response;
    if (!libraryLoaded(response)) {
        return response;
    }
    const std::unique_ptr<CURL, EasyCleanup> curl(loadedCurl().easyInit());
    if (!curl) {
        response.error = "could not start a transfer";
        return response;
    }
    char errorText[CURL_ERROR_SIZE] = {};
    Download download{&response.body};
    CURL* handle = curl.get();
    loadedCurl().easySetopt(handle, CURLOPT_URL, url.c_str());
    loadedCurl().easySetopt(handle, CURLOPT_ERRORBUFFER, errorText);
    // Unlike send, get also reads file addresses, but only as the first address.
    loadedCurl().easySetopt(handle, CURLOPT_PROTOCOLS_STR, "http,https,file");
    // A redirect must never turn a web address into a read of a local file.
    loadedCurl().easySetopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    loadedCurl().easySetopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    loadedCurl().easySetopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
    loadedCurl().easySetopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    loadedCurl().easySetopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    // Signals for time-outs are not safe in a threaded program.
    loadedCurl().easySetopt(handle, CURLOPT_NOSIGNAL, 1L);
    loadedCurl().easySetopt(handle, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    // Less than 1 byte a second, sustained for kStallSeconds (30), ends the transfer.
    loadedCurl().easySetopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    loadedCurl().easySetopt(handle, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
    // The whole transfer, redirects included, may take at most 300 seconds.
    loadedCurl().easySetopt(handle, CURLOPT_TIMEOUT, kTotalTimeoutSeconds);
    loadedCurl().easySetopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxBodyBytes));
    loadedCurl().easySetopt(handle, CURLOPT_ACCEPT_ENCODING, "");
    loadedCurl().easySetopt(handle, CURLOPT_USERAGENT, kUserAgent);
    loadedCurl().easySetopt(handle, CURLOPT_WRITEFUNCTION, appendToBody);
    loadedCurl().easySetopt(handle, CURLOPT_WRITEDATA, &download);

    // Guards against the same SIGPIPE on a TLS write that perform guards against.
    const SigpipeGuard guard;
    const CURLcode result = loadedCurl().easyPerform(handle);
    long status = 0;
    loadedCurl().easyGetinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    response.status = status;
    if (result != CURLE_OK) {
        if (download.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
            response.error = "the response is larger than " + std::to_string(kMaxBodyBytes) + " bytes";
        } else {
            response.error = errorText[0] != '\0' ? errorText : loadedCurl().easyStrerror(result);
        }
        response.body.clear();
    }
    return response;
}

Response send(const Request& request) {
    // A null handler makes perform collect the body into the Response, capped at kMaxBodyBytes.
    return perform(request, nullptr);
}

Response send(const Request& request, const BodyHandler& onBody) {
    // The handler receives each piece in turn, and no body is collected in the Response.
    return perform(request, &onBody);
}

}  // namespace platform::Http
