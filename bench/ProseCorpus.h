// The text the encoding, extraction and number benchmarks run on, and the main
// they share.
//
// 200 000 lines, about 10 MB of UTF-8: sentences of words (a few accented)
// with numbers, prices, links, e-mail addresses, phone numbers, dates and
// street addresses mixed in, as notes and mail tend to have them. Bytes are
// counted as the UTF-8 size, the unit system tools work in.
//
// Every program built on it takes `--write-input=FILE`: it writes the text as
// UTF-8 to FILE and exits, so other tools can be timed on the very same text.
#pragma once

#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <random>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Text/Locale.h"

namespace prosebench {

inline QString makeProse() {
    static const char* const words[] = {
        "the",     "quick",     "brown",           "fox",   "jumps", "over",    "lazy",
        "dog",     "Lorem",     "ipsum",           "dolor", "sit",   "amet",    "meeting",
        "invoice", "caf\u00e9", "na\u00efve",      "call",  "write", "see",     "at",
        "on",      "and",       "Gr\u00fc\u00dfe", "total", "order", "shipped", "tomorrow",
        "from",    "delivery",  "price",           "notes", "draft"};
    static const char* const items[] = {"https://example.com/docs/page?id=42",
                                        "www.qt.io",
                                        "john.doe@example.org",
                                        "650-253-0000",
                                        "(415) 555-0123",
                                        "March 5, 2024",
                                        "2024-03-05",
                                        "10:30 am",
                                        "1600 Amphitheatre Parkway, Mountain View, CA 94043",
                                        "$12.50",
                                        "1,234",
                                        "3.75",
                                        "42",
                                        "-7",
                                        "docs.example.net/a/b"};
    std::mt19937 random(20240305);
    std::uniform_int_distribution<int> word(0, int(std::size(words)) - 1);
    std::uniform_int_distribution<int> item(0, int(std::size(items)) - 1);
    std::uniform_int_distribution<int> length(20, 80);
    std::uniform_int_distribution<int> roll(0, 99);
    QStringList lines;
    lines.reserve(200000);
    while (lines.size() < 200000) {
        QString line;
        const int target = length(random);
        while (line.size() < target) {
            line += QString::fromUtf8(roll(random) < 12 ? items[item(random)] : words[word(random)]);
            line += u' ';
        }
        line.chop(1);
        lines.append(line);
    }
    return lines.join(u'\n') + u'\n';
}

inline const QString& proseCorpus() {
    static const QString text = makeProse();
    return text;
}

inline std::int64_t utf8Size(const QString& text) {
    return text.toUtf8().size();
}

inline std::int64_t proseCorpusBytes() {
    static const std::int64_t bytes = utf8Size(proseCorpus());
    return bytes;
}

// Runs `transform` on `input` once per iteration and reports `bytes` per iteration as bytes/s.
template <typename Transform>
void measure(benchmark::State& state, const QString& input, std::int64_t bytes, Transform transform) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(transform(input));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes);
}

// The same on the prose corpus.
template <typename Transform>
void measure(benchmark::State& state, Transform transform) {
    measure(state, proseCorpus(), proseCorpusBytes(), transform);
}

inline bool writeInput(int argc, char** argv) {
    const char* flag = "--write-input=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0) {
            const QByteArray bytes = proseCorpus().toUtf8();
            std::ofstream(argv[i] + std::strlen(flag), std::ios::binary)
                .write(bytes.constData(), bytes.size());
            return true;
        }
    }
    return false;
}

inline int runBenchmarks(int argc, char** argv) {
    platform::setCurrentLocale("en_US");
    if (writeInput(argc, argv)) {
        return 0;
    }
    platform::Dispatch::bindMainThread();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace prosebench
