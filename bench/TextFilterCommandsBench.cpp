// Throughput of the trimming, case, escaping, character-class and tool
// commands on a 10 MB, 200 000-line note, and of the process runner itself.
// Bytes are counted as the note's UTF-8 size, the unit the system tools that
// bench/compare-tools.py runs beside the commands work in.
//
// `text_filter_commands_bench --write-input=FILE` writes the note as UTF-8 to
// FILE and exits, so other tools can be timed on the very same text.
#include <QString>
#include <functional>
#include <random>

#include "Application/Commands/Pipette.h"
#include "Application/Commands/SystemToolCommands.h"
#include "Application/Transforms/AsciiFiltering.h"
#include "Application/Transforms/BackslashEscapes.h"
#include "Application/Transforms/CaseConversion.h"
#include "Application/Transforms/CharacterCleanup.h"
#include "Application/Transforms/CharacterSetFiltering.h"
#include "Application/Transforms/TabConversion.h"
#include "Application/Transforms/TextTrimming.h"
#include "Platform/Foundation/Dispatch.h"
#include "bench/BenchCorpus.h"

namespace {

using namespace scrivloom;

// 200 000 lines of about 50 bytes: words, numbers, punctuation, quotes and
// backslashes, tabs, runs of spaces at both ends, and now and then accented
// letters, a combining mark, an emoji or a carriage return.
const benchcorpus::Corpus& noteCorpus() {
    // The corpus is built once, on the first call, and then shared by every benchmark and by the
    // input writer.
    static const benchcorpus::Corpus corpus([] {
        static const char* const words[] = {
            "the",         "Quick",      "brown", "FOX",       "jumps",      "over",           "lazy",
            "dog's",       "1,234.50",   "-42",   "caf\u00e9", "na\u00efve", "e\u0301t\u00e9", "\"quoted\"",
            "back\\slash", "snake_case", "a+b",   "(note)",    "x=y;",       "\U0001F389",     "Stra\u00dfe",
            "done."};
        // The fixed seed makes the same note on each run.
        std::mt19937 random(20240601);
        std::uniform_int_distribution<int> word(0, int(std::size(words)) - 1);
        // Lines hold four to nine words, both ends included.
        std::uniform_int_distribution<int> count(4, 9);
        // One roll gives a digit from 0 to 9 and is reused for every chance below: under 3 is a
        // 30% chance, under 5 is one half, and equal to 0 is one in ten.
        std::uniform_int_distribution<int> roll(0, 9);
        QString result;
        // About 11 MB at two bytes per UTF-16 unit leaves room for the whole note, so the appends
        // seldom grow the buffer.
        result.reserve(11 * 1024 * 1024 / 2);
        for (int line = 0; line < 200000; ++line) {
            // In three lines out of ten, the line starts with a tab or with three spaces, half of
            // the time each.
            if (roll(random) < 3) {
                result += roll(random) < 5 ? QStringLiteral("\t") : QStringLiteral("   ");
            }
            const int n = count(random);
            for (int i = 0; i < n; ++i) {
                result += QString::fromUtf8(words[word(random)]);
                // One word in ten is followed by two spaces, so runs of whitespace occur inside
                // lines too.
                result += roll(random) == 0 ? QStringLiteral("  ") : QStringLiteral(" ");
            }
            // One line in ten ends with a carriage return before its line feed.
            result += roll(random) == 0 ? QStringLiteral("\r\n") : QStringLiteral("\n");
        }
        return result;
    }());
    return corpus;
}

const QString& note() {
    return noteCorpus().text;
}

// Each in-memory command is timed on the same corpus.
void measure(benchmark::State& state, const std::function<QString(const QString&)>& transform) {
    benchcorpus::measure(state, noteCorpus(), transform);
}

// A tool command's whole path: the note to the program and back, decoded, on the main queue.
void measureTool(benchmark::State& state, const QString& program, const QStringList& arguments) {
    for (auto _ : state) {
        bool done = false;
        // The output and the exit status arrive in the callback; only the output is kept alive,
        // and a failed run is not told apart from a successful one.
        Pipette::run(program, arguments, note(),
                     [&](std::optional<QString> output, std::optional<std::int32_t>) {
                         benchmark::DoNotOptimize(output);
                         done = true;
                     });
        // The main loop runs until the callback has set done, with 120.0 as the limit, so each
        // iteration covers one whole round trip.
        platform::MainLoop::runUntil([&] { return done; }, 120.0);
    }
    // Bytes are the note's UTF-8 size, the unit the command-line tools report.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * noteCorpus().bytes);
}

void registerAll() {
    // Plain functions and lambdas alike become std::function, and each is called on the note's
    // text.
    const std::pair<const char*, std::function<QString(const QString&)>> inMemory[] = {
        {"TrimWhitespace", trimmingWhitespace},
        {"TrimWhitespacePerLine",
         [](const QString& t) { return trimmingWhitespacePerLine(t, TrimmedEnds::Both); }},
        {"TrimLeadingWhitespacePerLine",
         [](const QString& t) { return trimmingWhitespacePerLine(t, TrimmedEnds::Leading); }},
        {"TrimTrailingWhitespacePerLine",
         [](const QString& t) { return trimmingWhitespacePerLine(t, TrimmedEnds::Trailing); }},
        {"TrimCharactersPerLine",
         [](const QString& t) { return trimmingCharactersPerLine(t, "\t .", TrimmedEnds::Both); }},
        {"TrimLeadingCharactersPerLine",
         [](const QString& t) { return trimmingCharactersPerLine(t, "\t .", TrimmedEnds::Leading); }},
        {"TrimTrailingCharactersPerLine",
         [](const QString& t) { return trimmingCharactersPerLine(t, "\t .", TrimmedEnds::Trailing); }},
        {"Lowercase", [](const QString& t) { return convertingCase(t, LetterCase::Lower); }},
        {"Uppercase", [](const QString& t) { return convertingCase(t, LetterCase::Upper); }},
        {"TitleCase", titleCased},
        {"CapitalizeSentences", capitalizingSentences},
        {"EscapeString", [](const QString& t) { return escapingString(t); }},
        {"StripSlashes", [](const QString& t) { return strippingSlashes(t); }},
        {"KeepAscii", [](const QString& t) { return filteringAscii(t, AsciiFilter::KeepAscii); }},
        {"KeepNonAscii", [](const QString& t) { return filteringAscii(t, AsciiFilter::KeepNonAscii); }},
        {"KeepNumbers", keepingNumbers},
        {"RemoveConsecutiveWhitespace", removingConsecutiveWhitespace},
        {"Slugify", slugified},
        // The tool commands' work, done in process as the commands do it.
        {"ROT13", [](const QString& t) { return rotatingAsciiLetters(t); }},
        {"TabsToSpaces", [](const QString& t) { return expandingTabs(t); }},
        {"SpacesToTabs", [](const QString& t) { return tabbingSpaces(t); }},
        {"SHA256",
         [](const QString& t) { return hexDigest(t.toUtf8(), DigestAlgorithm::SHA256).value_or(QString()); }},
    };
    for (const auto& [name, transform] : inMemory) {
        // The lambda keeps its own copy of the transform, because the array ends with this
        // function while the benchmark runs later.
        benchmark::RegisterBenchmark(name, [transform](benchmark::State& state) {
            measure(state, transform);
        })->Unit(benchmark::kMillisecond);
    }

    using platform::CharacterSet;
    // Each accessor is stored as a pointer and called inside the timed transform, as a command
    // would call it.
    const std::pair<const char*, const CharacterSet& (*)()> sets[] = {
        {"Letters", &CharacterSet::letters},
        {"LowercaseLetters", &CharacterSet::lowercaseLetters},
        {"UppercaseLetters", &CharacterSet::uppercaseLetters},
        {"Digits", &CharacterSet::decimalDigits},
        {"AlphaNumerics", &CharacterSet::alphanumerics},
        {"Punctuation", &CharacterSet::punctuationCharacters},
        {"Symbols", &CharacterSet::symbols},
        {"ControlCharacters", &CharacterSet::controlCharacters},
        {"IllegalCharacters", &CharacterSet::illegalCharacters},
        {"Whitespace", &CharacterSet::whitespaces},
        {"Newlines", &CharacterSet::newlines},
        {"WhitespaceNewlines", &CharacterSet::whitespacesAndNewlines},
    };
    for (const auto& [name, set] : sets) {
        // Twelve sets and two filters give 24 benchmarks, such as KeepLetters and RemoveLetters.
        for (const auto filter : {CharacterFilter::Keep, CharacterFilter::Remove}) {
            const std::string title =
                (filter == CharacterFilter::Keep ? "Keep" : "Remove") + std::string(name);
            // The library keeps its own copy of the name, so the local title can go at the end of
            // the loop.
            benchmark::RegisterBenchmark(title.c_str(), [set, filter](benchmark::State& state) {
                // The inner lambda captures by reference the set and filter that the outer lambda
                // holds by value, so they live as long as the benchmark does.
                measure(state, [&](const QString& t) { return filteringCharacters(t, set(), filter); });
            })->Unit(benchmark::kMillisecond);
        }
    }

    const std::pair<const char*, std::pair<QString, QStringList>> tools[] = {
        {"PipetteCat", {"/bin/cat", {}}},
    };
    for (const auto& [name, tool] : tools) {
        benchmark::RegisterBenchmark(
            name, [tool](benchmark::State& state) { measureTool(state, tool.first, tool.second); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The corpus accessor and the registration are handed over as functions, so the shared runner
    // decides when each is called.
    return benchcorpus::runBenchmarks(argc, argv, noteCorpus, registerAll);
}
