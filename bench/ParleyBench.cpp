// Throughput of the chat client's decoding: a 10 MB chat answer, and a streamed
// answer of 100 000 events cut into 16 KB network reads. The stream figure also
// reports how much the resident memory grew while it ran, which must stay flat
// (the events are handed on as they are cut, never gathered).
#include <benchmark/benchmark.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "Parley/Chat.h"
#include "Parley/EventSplitter.h"

namespace {

// Target for the estimated size of the answer: 10 MiB, not 10^7 bytes.
constexpr std::size_t kAnswerBytes = 10 * 1024 * 1024;
constexpr int kEvents = 100'000;
constexpr std::size_t kReadBytes = 16 * 1024;

const std::string& chatAnswer() {
    static const std::string answer = [] {
        nlohmann::json choices = nlohmann::json::array();
        const std::string paragraph =
            "The quick brown fox jumps over the lazy dog. \"Quoted\" text, a tab\tand a line break\n. ";
        std::size_t size = 0;
        // Choices of at least 64 KiB of content are added until the estimate reaches 10 MiB, which
        // takes about 160 choices. The paragraph holds quotes, a tab and a newline, so the decoder
        // must unescape them in every choice.
        for (int index = 0; size < kAnswerBytes; ++index) {
            std::string content;
            while (content.size() < 64 * 1024) {
                content += paragraph;
            }
            // The 80 bytes stand for the fields wrapped around each content string. This is only
            // an estimate, so the dumped JSON is not exactly 10 MiB.
            size += content.size() + 80;
            choices.push_back({{"index", index},
                               {"message", {{"role", "assistant"}, {"content", content}}},
                               {"finish_reason", "stop"}});
        }
        return nlohmann::json{
            {"id", "chatcmpl-1"},
            {"object", "chat.completion"},
            {"created", 1700000000},
            {"model", "gpt-3.5-turbo"},
            {"choices", choices},
            {"usage", {{"prompt_tokens", 1}, {"completion_tokens", 2}, {"total_tokens", 3}}}}
            .dump();
    }();
    return answer;
}

// Each event is one "data:" line ended by a blank line, with a distinct " word<i>" delta. The
// stream closes with the "[DONE]" line that the benchmark skips.
const std::string& streamBody() {
    static const std::string body = [] {
        std::string text;
        for (int i = 0; i < kEvents; ++i) {
            text += R"(data: {"id":"chatcmpl-2","object":"chat.completion.chunk","created":1700000001,)"
                    R"("model":"gpt-3.5-turbo","choices":[{"index":0,"delta":{"content":" word)" +
                    std::to_string(i) + R"("},"finish_reason":null}]})" + "\n\n";
        }
        return text + "data: [DONE]\n\n";
    }();
    return body;
}

// VmRSS is given in kB. std::stol skips the leading spaces and stops at " kB". The function
// returns 0 where the file or the line is absent.
long residentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return 0;
}

void DecodeChatResult(benchmark::State& state) {
    const std::string& answer = chatAnswer();
    for (auto _ : state) {
        // Decodes the whole answer on every iteration. A failed decode marks the benchmark as
        // errored rather than reporting a time.
        auto result = parley::json::decode<parley::ChatResult>(answer);
        benchmark::DoNotOptimize(result);
        if (!result.ok()) {
            state.SkipWithError("the answer did not decode");
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * answer.size()));
}
BENCHMARK(DecodeChatResult)->Unit(benchmark::kMillisecond);

void DecodeChatStream(benchmark::State& state) {
    const std::string& body = streamBody();
    // streamBody() runs first, so the body's own allocation is not counted as growth.
    const long before = residentKilobytes();
    // Counts across all iterations, so the items processed come to iterations × 100 000; "[DONE]"
    // is skipped and not counted.
    std::int64_t events = 0;
    for (auto _ : state) {
        parley::EventSplitter splitter({[&](std::string_view event) {
                                            if (event == "[DONE]") {
                                                return;
                                            }
                                            auto value =
                                                parley::json::decode<parley::ChatStreamResult>(event);
                                            benchmark::DoNotOptimize(value);
                                            ++events;
                                        },
                                        [] {}});
        // Pieces of 16 KiB cut events at arbitrary places; substr shortens the last piece to what
        // remains.
        for (std::size_t at = 0; at < body.size(); at += kReadBytes) {
            const std::string_view piece = std::string_view(body).substr(at, kReadBytes);
            splitter.append({reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()});
        }
        splitter.finish();
    }
    state.SetItemsProcessed(events);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
    // Growth is measured once, after all iterations.
    state.counters["rss_growth_kB"] = static_cast<double>(residentKilobytes() - before);
}
BENCHMARK(DecodeChatStream)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
