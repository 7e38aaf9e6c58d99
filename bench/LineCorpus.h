// The text the line-command benchmarks run on, and the main they share.
//
// 200 000 lines, about 10 MB of UTF-8: sentences of words (a few accented),
// numbers in several spellings, "//" comment lines, empty and blank lines, and
// repeats of earlier lines. Bytes are counted as the UTF-8 size, the unit the
// system tools that bench/compare-tools.py runs beside the commands work in.
//
// Every program built on it takes `--write-input=FILE` (see BenchCorpus.h).
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <random>

#include "Platform/Text/Lines.h"
#include "bench/BenchCorpus.h"

namespace linebench {

inline QStringList makeLines() {
    static const char* const words[] = {
        "the",     "quick",     "brown",      "fox",   "jumps",  "over",  "lazy",   "dog",
        "Lorem",   "ipsum",     "dolor",      "sit",   "amet",   "alpha", "Bravo",  "charlie",
        "delta",   "Echo",      "foxtrot",    "golf",  "hotel",  "India", "juliet", "kilo",
        "lima",    "caf\u00e9", "na\u00efve", "zebra", "Yankee", "x-ray", "whisky", "Victor",
        "uniform", "tango",     "sierra",     "Romeo", "quebec", "papa",  "oscar",  "November"};
    std::mt19937 random(20261212);
    std::uniform_int_distribution<int> word(0, int(std::size(words)) - 1);
    std::uniform_int_distribution<int> length(30, 96);
    std::uniform_int_distribution<int> roll(0, 99);
    std::uniform_int_distribution<int> number(-99999, 999999);
    QStringList lines;
    lines.reserve(200000);
    const auto sentence = [&](QString line) {
        const int target = length(random);
        while (line.size() < target) {
            line += QString::fromUtf8(words[word(random)]);
            line += u' ';
        }
        line.chop(1);
        return line;
    };
    while (lines.size() < 200000) {
        const int kind = roll(random);
        if (kind < 4) {
            lines.append(QString());
        } else if (kind < 5) {
            lines.append(QStringLiteral("  \t"));
        } else if (kind < 15) {
            lines.append(QString::number(number(random)));
        } else if (kind < 20) {
            lines.append(QString::number(number(random) / 1000.0, 'f', 3));
        } else if (kind < 28 && !lines.isEmpty()) {
            lines.append(lines.at(std::uniform_int_distribution<qsizetype>(0, lines.size() - 1)(random)));
        } else if (kind < 33) {
            lines.append(sentence(QStringLiteral("// ")));
        } else {
            lines.append(sentence(QString()));
        }
    }
    return lines;
}

inline const benchcorpus::Corpus& corpus() {
    static const benchcorpus::Corpus text(platform::joinLines(makeLines()) + u'\n');
    return text;
}

inline const QString& lineCorpus() {
    return corpus().text;
}

inline std::int64_t lineCorpusBytes() {
    return corpus().bytes;
}

// Runs `transform` on the corpus once per iteration and reports bytes/s.
template <typename Transform>
void measure(benchmark::State& state, Transform transform) {
    benchcorpus::measure(state, corpus(), transform);
}

inline int runBenchmarks(int argc, char** argv) {
    return benchcorpus::runBenchmarks(argc, argv, corpus);
}

}  // namespace linebench
