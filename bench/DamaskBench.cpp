// Styling figures: palette rows (tagged titles under three rules), a large
// tagged text, and composition of many pieces.
#include <benchmark/benchmark.h>

#include "Damask/Composable.h"
#include "Damask/XMLBuilder.h"
#include "Damask/XMLStyleRule.h"

namespace {

using damask::StringStyle;
using damask::XMLStyleRule;
using Part = StringStyle::Part;

// Menlo 16 in black, with three tag rules: parent in gray, path with an empty style and query in
// bold.
StringStyle paletteRowStyle() {
    const StringStyle bold{Part::emphasis(damask::Emphasis::bold())};
    return StringStyle{
        Part::font(platform::Font("Menlo-Regular", 16)), Part::color(Qt::black),
        Part::xmlRules({XMLStyleRule::style("parent", StringStyle{Part::color(Qt::gray)}),
                        XMLStyleRule::style("path", StringStyle{}), XMLStyleRule::style("query", bold)})};
}

void BM_PaletteRow(benchmark::State& state) {
    const StringStyle style = paletteRowStyle();
    // The parent and query tags sit inside path, so styling one row applies all three rules.
    const damask::Piece row("<path><parent>Text › </parent>Trim <query>White</query>space</path>");
    for (auto _ : state) {
        benchmark::DoNotOptimize(row.styled(style, {}, true));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PaletteRow);

void BM_LargeTaggedText(benchmark::State& state) {
    QString xml;
    // Repeats the sentence until the text has at least range(0) characters (1 << 20 = 1 048 576
    // here), so the length may pass that by up to one sentence.
    while (xml.size() < state.range(0)) {
        xml += QStringLiteral("Some plain words, then <query>a match</query> and <parent>more</parent>. ");
    }
    const StringStyle style = paletteRowStyle();
    for (auto _ : state) {
        const damask::XMLParseResult result =
            damask::composedOfXML(xml, style, std::vector<XMLStyleRule>{XMLStyleRule::style("query", style)});
        benchmark::DoNotOptimize(result.attributedString);
    }
    // Two bytes per QString character, the size of its UTF-16 storage.
    state.SetBytesProcessed(state.iterations() * xml.size() * 2);
}
BENCHMARK(BM_LargeTaggedText)->Arg(1 << 20);

void BM_ComposeManyPieces(benchmark::State& state) {
    std::vector<damask::Piece> pieces;
    // Makes range(0) pieces, "piece 0" to "piece 999" for the argument 1000, which are composed in
    // one call with ", " as the third argument. Items processed counts every piece of every
    // iteration.
    for (int i = 0; i < state.range(0); ++i) {
        pieces.emplace_back(QStringLiteral("piece %1").arg(i));
    }
    const StringStyle style{Part::color(Qt::blue), Part::tracking(damask::Tracking::point(1))};
    for (auto _ : state) {
        benchmark::DoNotOptimize(damask::composed(pieces, style, damask::Piece(", ")));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ComposeManyPieces)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
