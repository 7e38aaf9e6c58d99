// Uploads through the logs ingestion beside a bare libcurl loop, both to the
// same loopback server answering 200: 1 000 uploads of a 50-log container.
//  - The ingestion: container serialised, gzip-compressed by the HTTP call,
//    sent through the HTTP client and its session; one upload at a time, each
//    waited for.
//  - Bare libcurl: the same JSON bodies made beforehand, gzip-compressed and
//    posted with one easy handle, one at a time.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ZedEzedid/Internals/HttpClient/ZEDEHttpClient.h"
#include "ZedEzedid/Internals/Ingestion/ZEDEZedEzedidIngestion.h"
#include "ZedEzedid/Internals/Model/ZEDELogContainer.h"
#include "ZedEzedid/Internals/Util/ZEDECompression.h"
#include "ZedEzedid/Internals/Util/ZEDELogger.h"
#include "bench/ZedEzedidBenchLogs.h"
#include "tests/support/LocalHttpServer.h"

namespace {

using namespace zedezedid;

// One iteration uploads 1 000 containers of 50 logs, which is 50 000 logs.
constexpr int kUploads = 1000;
constexpr int kLogsPerContainer = 50;

// Container n holds the start logs numbered n * 50 through n * 50 + 49. For example, batch-3 holds
// 150 to 199, so no log number repeats across containers.
std::shared_ptr<ZEDELogContainer> container(int number) {
    return std::make_shared<ZEDELogContainer>(
        "batch-" + std::to_string(number), bench::startLogs(kLogsPerContainer, number * kLogsPerContainer));
}

// All containers are built before timing and reused by every iteration.
std::vector<std::shared_ptr<ZEDELogContainer>> containers() {
    std::vector<std::shared_ptr<ZEDELogContainer>> made;
    for (int i = 0; i < kUploads; ++i) {
        made.push_back(container(i));
    }
    return made;
}

support::LocalHttpServer& server() {
    static support::LocalHttpServer instance(
        support::LocalHttpServer::Limits{.lifetime = std::chrono::seconds(3600), .maxConnections = 1000000});
    // The static initialiser runs the lambda only once, so the /logs handler, which answers 200
    // with an empty body, is registered just on the first call.
    static const bool handled = [] {
        instance.setHandler("/logs", support::LocalHttpServer::Reply{200, {}, ""});
        return true;
    }();
    (void)handled;
    return instance;
}

void BM_Uploads_Ingestion(benchmark::State& state) {
    const auto source = containers();
    auto client = std::make_shared<ZEDEHttpClient>();
    auto ingestion = std::make_shared<ZEDEZedEzedidIngestion>(client, server().url(""),
                                                              "6F1C3A2E-52B7-4C2B-9D0E-0A1B2C3D4E5F");
    ingestion->setAppSecret("01234567-89ab-cdef-0123-456789abcdef");
    for (auto _ : state) {
        for (const auto& batch : source) {
            // Each upload gets a fresh mutex, flag and condition variable. The callback sets
            // finished under the lock, so the wait cannot miss a completion that arrives before it
            // starts, and only one upload is in flight at a time.
            std::mutex mutex;
            std::condition_variable done;
            bool finished = false;
            long status = 0;
            ingestion->sendAsync(batch, [&](const auto&, const auto& response, const auto&, const auto&) {
                std::lock_guard lock(mutex);
                // A missing response counts as status 0, which fails the check below like any
                // other status that is not 200.
                status = response ? response->statusCode : 0;
                finished = true;
                done.notify_all();
            });
            std::unique_lock lock(mutex);
            done.wait(lock, [&] { return finished; });
            if (status != 200) {
                state.SkipWithError("an upload failed");
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kUploads);
}
BENCHMARK(BM_Uploads_Ingestion)->Unit(benchmark::kMillisecond)->Iterations(3);

// Returning size * count tells libcurl that every response byte was taken. Returning less would
// make the transfer fail.
size_t discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

void BM_Uploads_BareCurl(benchmark::State& state) {
    // Bodies are serialised once before timing. Compression stays inside the timed loop.
    std::vector<Data> bodies;
    for (const auto& batch : containers()) {
        const auto text = *batch->serializeLog();
        bodies.emplace_back(text.begin(), text.end());
    }
    const std::string url = server().url("/logs?api-version=1.0.0");
    CURL* curl = curl_easy_init();
    curl_slist* headers = nullptr;
    // The empty Expect: header stops libcurl from sending Expect: 100-continue and waiting for the
    // server's go-ahead before it sends the body.
    for (const char* header : {"Content-Type: application/json", "Content-Encoding: gzip",
                               "Install-ID: 6F1C3A2E-52B7-4C2B-9D0E-0A1B2C3D4E5F",
                               "App-Secret: 01234567-89ab-cdef-0123-456789abcdef", "Expect:"}) {
        headers = curl_slist_append(headers, header);
    }
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
    // Stops libcurl from using signals for its timeouts.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    for (auto _ : state) {
        for (const auto& body : bodies) {
            const auto compressed = *ZEDECompression::compressData(body);
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(compressed.size()));
            // CURLOPT_POSTFIELDS does not copy the data, so compressed must outlive
            // curl_easy_perform. As a loop-local, it does.
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, compressed.data());
            long status = 0;
            // Reusing one easy handle lets libcurl keep the connection open between posts.
            if (curl_easy_perform(curl) != CURLE_OK ||
                curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200) {
                state.SkipWithError("an upload failed");
                break;
            }
        }
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    state.SetItemsProcessed(state.iterations() * kUploads);
}
BENCHMARK(BM_Uploads_BareCurl)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    ZEDELogger::setLogHandler(nullptr);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
