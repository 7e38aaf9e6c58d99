// The three highlighting passes (remove, style, custom links) that run over the
// whole note after every change, on a generated 1 MB (UTF-8 size) note with
// 10 000 links made by one two-group rule: once on plain text, as when a note
// is opened, and again on text that is already highlighted, as while typing.
#include <benchmark/benchmark.h>

#include <QString>
#include <array>
#include <cstdint>

#include "Application/Editor/CustomLinks.h"
#include "Application/Editor/Highlighting.h"
#include "Platform/Text/AttributedString.h"

namespace {

constexpr qsizetype kNoteBytes = 1000 * 1000;
constexpr int kLinks = 10000;

const QString& note() {
    static const QString text = [] {
        const std::array<QString, 10> words = {
            QStringLiteral("the"),       QStringLiteral("meeting"),    QStringLiteral("moved"),
            QString::fromUtf16(u"café"), QStringLiteral("notes"),      QString::fromUtf16(u"日本語"),
            QStringLiteral("follow-up"), QString::fromUtf16(u"naïve"), QString::fromUtf16(u"\U0001F600"),
            QStringLiteral("and"),
        };
        // Words fill the space between links so that the links spread evenly.
        const qsizetype gap = kNoteBytes / kLinks - 10;
        QString built;
        std::uint32_t state = 2024;  // a fixed sequence: the same note every run
        for (int link = 0; link < kLinks; ++link) {
            qsizetype bytes = 0;
            while (bytes < gap) {
                state = state * 1664525u + 1013904223u;
                const QString& word = words[(state >> 8) % words.size()];
                built += word;
                built += (state >> 20) % 8 == 0 ? u'\n' : u' ';
                bytes += word.toUtf8().size() + 1;
            }
            built +=
                (link % 2 == 0 ? QStringLiteral("PRJ-") : QStringLiteral("prj-")) + QString::number(link);
            built += u' ';
        }
        return built;
    }();
    return text;
}

void useRules() {
    scrivloom::customLinkRules = {{QStringLiteral("\\b([a-z]{3})-(\\d+)\\b"),
                                   QStringLiteral("https://tracker.example/{{1}}/issue/{{2}}")}};
}

void highlight(platform::AttributedString& text) {
    scrivloom::removeHighlightAttributes(text);
    scrivloom::applyStyles(text);
    scrivloom::applyCustomLinks(text);
}

void setThroughput(benchmark::State& state) {
    static const qsizetype bytes = note().toUtf8().size();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
}

void BM_HighlightPlainNote(benchmark::State& state) {
    useRules();
    for (auto _ : state) {
        platform::AttributedString text(note());
        highlight(text);
        benchmark::DoNotOptimize(text.runs().size());
    }
    setThroughput(state);
}
BENCHMARK(BM_HighlightPlainNote)->Unit(benchmark::kMillisecond);

void BM_RefreshHighlightedNote(benchmark::State& state) {
    useRules();
    platform::AttributedString highlighted(note());
    highlight(highlighted);
    if (highlighted.runs().size() < 2 * kLinks) {
        state.SkipWithError("the note does not hold the links it should");
        return;
    }
    for (auto _ : state) {
        platform::AttributedString text = highlighted;
        highlight(text);
        benchmark::DoNotOptimize(text.runs().size());
    }
    setThroughput(state);
}
BENCHMARK(BM_RefreshHighlightedNote)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
