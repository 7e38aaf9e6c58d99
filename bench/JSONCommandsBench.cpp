// Throughput of JSON reformatting on a 10 MB document built from the 200 000
// lines of the shared text (see ProseCorpus.h): an array of one object per
// line with a number, the line, its words and a nested object.
#include <QStringList>

#include "Application/Transforms/JSONFormatting.h"
#include "bench/ProseCorpus.h"

namespace {

// Backslashes are escaped before quotes, so the backslash added in front of a quote is not doubled
// again: `a"b` becomes `a\"b`, while the reverse order would give `a\\"b`. Only these two
// characters are escaped.
QString escaped(QString text) {
    return text.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
}

// Built once, on first use, and kept for the rest of the run. Each line becomes one object
// followed by ",\n". QString::split always returns at least one part, so words.front() is valid
// even for an empty line, where it gives an empty string.
const QString& jsonDocument() {
    static const QString document = [] {
        const QStringList lines = prosebench::proseCorpus().split(u'\n');
        QString json = QStringLiteral("[");
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QStringList words = lines[i].split(u' ');
            json += QStringLiteral(
                        "{\"n\": %1, \"text\": \"%2\", \"meta\": {\"words\": %3, \"first\": \"%4\", "
                        "\"even\": %5}},\n")
                        .arg(i)
                        .arg(escaped(lines[i]))
                        .arg(words.size())
                        .arg(escaped(words.front()))
                        .arg(i % 2 == 0 ? QStringLiteral("true") : QStringLiteral("false"));
        }
        // Drops the trailing ",\n" after the last object, so the array closes right after it.
        json.chop(2);
        return json + u']';
    }();
    return document;
}

void reformat(benchmark::State& state, unsigned options) {
    // Static, so the UTF-8 size is counted once and shared by all three benchmarks below.
    static const std::int64_t bytes = prosebench::utf8Size(jsonDocument());
    prosebench::measure(state, jsonDocument(), bytes,
                        [options](const QString& text) { return scrivloom::reformatJSON(text, options); });
}

// The three benchmarks differ only in the option bits passed to reformatJSON.
void JSONMinimize(benchmark::State& state) {
    reformat(state, scrivloom::JSONWritingCompact);
}
void JSONFormat(benchmark::State& state) {
    reformat(state, scrivloom::JSONWritingPrettyPrinted);
}
void JSONSortKeys(benchmark::State& state) {
    reformat(state, scrivloom::JSONWritingPrettyPrinted | scrivloom::JSONWritingSortedKeys);
}

BENCHMARK(JSONMinimize)->Unit(benchmark::kMillisecond);
BENCHMARK(JSONFormat)->Unit(benchmark::kMillisecond);
BENCHMARK(JSONSortKeys)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return prosebench::runBenchmarks(argc, argv);
}
