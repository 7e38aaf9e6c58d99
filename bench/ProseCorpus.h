// The text the encoding, extraction and number benchmarks run on, and the main
// they share.
//
// 200 000 lines, about 10 MB of UTF-8: sentences of words (a few accented)
// with numbers, prices, links, e-mail addresses, phone numbers, dates and
// street addresses mixed in, as notes and mail tend to have them. Bytes are
// counted as the UTF-8 size, the unit system tools work in.
//
// Every program built on it takes `--write-input=FILE` (see BenchCorpus.h).
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <random>

#include "bench/BenchCorpus.h"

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

inline const benchcorpus::Corpus& corpus() {
    static const benchcorpus::Corpus text(makeProse());
    return text;
}

inline const QString& proseCorpus() {
    return corpus().text;
}

inline std::int64_t proseCorpusBytes() {
    return corpus().bytes;
}

using benchcorpus::measure;
using benchcorpus::utf8Size;

// Runs `transform` on the prose corpus once per iteration and reports bytes/s.
template <typename Transform>
void measure(benchmark::State& state, Transform transform) {
    benchcorpus::measure(state, corpus(), transform);
}

inline int runBenchmarks(int argc, char** argv) {
    return benchcorpus::runBenchmarks(argc, argv, corpus);
}

}  // namespace prosebench
