// The command palette per keystroke with 500 rows: the filter alone, the
// filter with every kept row styled, and a keystroke typed into the open
// palette window up to its repaint. One frame is 16 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include "Application/Shell/CommandCatalogue.h"
#include "Application/Shell/CommandPickerWindowController.h"
#include "Application/Shell/PaletteRows.h"

namespace {

using scrivloom::CommandItem;

constexpr std::size_t kRows = 500;

// The catalogue, then made-up scripts until there are 500 rows.
std::vector<CommandItem> scripts(std::size_t catalogueSize) {
    static const char* const words[] = {"Trim",  "White", "Space", "Sort",   "Lines",   "Encode",
                                        "Upper", "Case",  "Wrap",  "Number", "Extract", "Mail"};
    std::vector<CommandItem> more;
    for (std::size_t index = catalogueSize; index < kRows; ++index) {
        const QString name = QStringLiteral("%1 %2 %3 %4")
                                 .arg(words[index % 12], words[(index / 12) % 12], words[(index / 7) % 12])
                                 .arg(index);
        more.push_back(
            {name, "runScriptTuple:", int(index % 5), std::nullopt, QStringLiteral("script") + name});
    }
    return more;
}

std::vector<CommandItem> rows() {
    std::vector<CommandItem> items = scrivloom::allCommandItems();
    std::vector<CommandItem> more = scripts(items.size());
    items.insert(items.end(), more.begin(), more.end());
    return scrivloom::sortedByRunCount(std::move(items));
}

const QString kQueries[] = {QStringLiteral("t"),     QStringLiteral("tw"),     QStringLiteral("tws"),
                            QStringLiteral("white"), QStringLiteral("sort l"), QStringLiteral("xq")};

void BM_PaletteFilter500(benchmark::State& state) {
    const std::vector<CommandItem> items = rows();
    std::size_t query = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scrivloom::filteredItems(items, kQueries[query++ % std::size(kQueries)]));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PaletteFilter500)->Unit(benchmark::kMillisecond);

// Styles every kept row, more than the window ever draws at once.
void BM_PaletteFilterAndStyleAllRows500(benchmark::State& state) {
    const std::vector<CommandItem> items = rows();
    std::size_t query = 0;
    for (auto _ : state) {
        const QString& search = kQueries[query++ % std::size(kQueries)];
        for (const CommandItem& item : scrivloom::filteredItems(items, search)) {
            benchmark::DoNotOptimize(scrivloom::styledPaletteTitle(item.name, search));
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PaletteFilterAndStyleAllRows500)->Unit(benchmark::kMillisecond);

// One character typed into the open palette (or erased again), through the
// search field's edit, the filter, the table's reload and the window's repaint.
void BM_PaletteKeystrokeInWindow500(benchmark::State& state) {
    scrivloom::CommandPickerWindowController::sources().scripts = [] {
        return scripts(scrivloom::allCommandItems().size());
    };
    scrivloom::CommandPickerWindowController palette;
    palette.showWindow();
    QApplication::processEvents();
    const QString typed = QStringLiteral("white");
    std::size_t index = 0;
    for (auto _ : state) {
        const bool erase = index % (2 * typed.size()) >= std::size_t(typed.size());
        const QChar character = typed[qsizetype(index % typed.size())];
        ++index;
        QKeyEvent key(QEvent::KeyPress, erase ? int(Qt::Key_Backspace) : int(character.toUpper().unicode()),
                      Qt::NoModifier, erase ? QString() : QString(character));
        QCoreApplication::sendEvent(palette.searchField(), &key);
        palette.repaint();
    }
    state.SetItemsProcessed(state.iterations());
    scrivloom::CommandPickerWindowController::sources() = {};
}
BENCHMARK(BM_PaletteKeystrokeInWindow500)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
