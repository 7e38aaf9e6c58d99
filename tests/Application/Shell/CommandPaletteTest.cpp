/*
 * Tests the command palette: the pure row helpers that sort, trim the query, filter, rank and
 * highlight titles, and a shell-backed fixture that drives the picker window with synthesized key
 * events. The fixture saves and clears the shared palette sources before each test, and restores
 * them afterwards. It stores run counts in user defaults and removes them again on teardown. It
 * records each pick through the two selection callbacks. Contrast checks render the table and
 * compare pixel luminance against the most common colour.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QTableView>
#include <algorithm>
#include <cmath>
#include <map>

#include "Application/Shell/ActionTable.h"
#include "Application/Shell/ArrowTableView.h"
#include "Application/Shell/CommandCatalogue.h"
#include "Application/Shell/CommandPickerWindowController.h"
#include "Application/Shell/PaletteRows.h"
#include "Platform/AppKit/ApplicationControl.h"
#include "Platform/AppKit/Bundle.h"
#include "Platform/Text/AttributeNames.h"
#include "tests/Application/Shell/ShellFixture.h"

namespace {

using scrivloom::CommandItem;
using scrivloom::CommandPickerWindowController;

// Delivers a press and a release synchronously through sendEvent, so the widget has handled both
// before this returns; no modifiers are ever set.
void sendKey(QWidget* target, int key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &release);
}

// Types `text` into the search field as keystrokes, so the field reports
// each edit as the user's.
void type(QLineEdit* field, const QString& text) {
    // Letter key codes are the upper-case character's code (Qt::Key_T is 'T'), while the event
    // text keeps the typed case, so "tws" inserts lower-case letters under T, W and S keys.
    for (const QChar character : text) {
        sendKey(field, character.isSpace() ? int(Qt::Key_Space) : int(character.toUpper().unicode()),
                QString(character));
    }
}

// Activation is delivered through the event loop, so pending events are processed before the
// caller checks focus or visibility.
void activate(QWidget& window) {
    window.activateWindow();
    QApplication::processEvents();
}

std::vector<QString> names(const std::vector<CommandItem>& items) {
    std::vector<QString> result;
    for (const CommandItem& item : items) {
        result.push_back(item.name);
    }
    return result;
}

// The part of `text` laid on a background colour; empty when none is.
QString highlightedPart(const platform::AttributedString& text) {
    // Appends every background-coloured run in run order, so two separate highlighted runs would
    // come back joined into one string.
    QString part;
    for (const auto& run : text.runs()) {
        if (platform::findAttribute(run.attributes, platform::attribute::kBackgroundColor) != nullptr) {
            part += text.string().mid(run.range.location, run.range.length);
        }
    }
    return part;
}

// Builds a run-counted item with no image, using the lower-cased name as the last field; the
// selector defaults to "Lowercase:" because these tests never run it.
CommandItem item(const QString& name, int runCount, const std::string& selector = "Lowercase:") {
    return {name, selector, runCount, std::nullopt, name.toLower()};
}

// Counts 0,3,0,3,7 sort descending to 7,3,3,0,0; among equal counts the given order holds, so b
// precedes d and a precedes c.
TEST(PaletteRows, SortingByRunCountIsStable) {
    const std::vector<CommandItem> sorted =
        scrivloom::sortedByRunCount({item("a", 0), item("b", 3), item("c", 0), item("d", 3), item("e", 7)});
    EXPECT_EQ(names(sorted), (std::vector<QString>{"e", "b", "d", "a", "c"}));
}

// A blank or whitespace-only search yields no query at all, and filtering with no query keeps
// every item.
TEST(PaletteRows, TheQueryIsTheTrimmedSearchTextAndBlankShowsEverything) {
    EXPECT_EQ(scrivloom::paletteQuery(QStringLiteral("  white \n")), QStringLiteral("white"));
    EXPECT_FALSE(scrivloom::paletteQuery(QStringLiteral("   ")));
    EXPECT_FALSE(scrivloom::paletteQuery(QString()));
    const std::vector<CommandItem> items = {item("Trim Whitespace", 0), item("Lowercase", 0)};
    EXPECT_EQ(scrivloom::filteredItems(items, std::nullopt).size(), 2u);
}

// Matching is letters-in-order and ignores case: "tws" picks T, W and s out of "Trim Whitespace",
// while "als" finds an 'a' in "Ascending" but no 'l' after it.
TEST(PaletteRows, TheFilterKeepsTitlesHoldingTheQueryInOrderIgnoringCase) {
    const std::vector<CommandItem> items = {item("Trim Whitespace", 0), item("Lowercase", 0),
                                            item("Sort Lines Ascending", 0), item("Uppercase", 0)};
    struct Case {
        const char* query;
        std::vector<QString> kept;
    };
    const Case cases[] = {
        {"tws", {"Trim Whitespace"}},
        {"WHITE", {"Trim Whitespace"}},
        {"case", {"Lowercase", "Uppercase"}},
        {"sla", {"Sort Lines Ascending"}},
        {"als", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(names(scrivloom::filteredItems(items, QString::fromLatin1(c.query))), c.kept) << c.query;
    }
}

// Within the kept rows, a title equal to the query comes first, then titles
// holding it as one piece, then scattered-letter matches; each band keeps
// the order it was given (run count, then catalogue order).
TEST(PaletteRows, ExactThenContiguousThenScatteredMatchesEachInTheirOwnOrder) {
    // Items are given already in descending run count. For "white" both Trim titles hold it as one
    // piece, so their run counts (7 before 2) decide. For "roman" the contiguous match outranks
    // the scattered one despite having fewer runs (0 against 1).
    const std::vector<CommandItem> items = {
        item("Keep Only Uppercase Letters", 9),
        item(QStringLiteral("Word Wrap and Respect Code Comments\u2026"), 8),
        item("Trim Whitespace By Line", 7),
        item(QStringLiteral("Word Wrap\u2026"), 5),
        item("Keep Only URLs", 3),
        item("Trim Whitespace", 2),
        item("Remove Duplicate Lines using Literal Comparison", 1),
        item("Add Line Numbers with Roman Numerals", 0)};
    struct Case {
        const char* query;
        std::vector<QString> order;
    };
    // "trim whitespace" lifts the exact title above the contiguous one that ran more often, and
    // "kol" is scattered in both Keep titles, so their given order (9 then 3) is kept.
    const Case cases[] = {
        {"keep only urls", {"Keep Only URLs", "Keep Only Uppercase Letters"}},
        {"roman",
         {"Add Line Numbers with Roman Numerals", "Remove Duplicate Lines using Literal Comparison"}},
        {"trim whitespace", {"Trim Whitespace", "Trim Whitespace By Line"}},
        {"TRIM WHITESPACE BY LINE", {"Trim Whitespace By Line"}},
        {"white", {"Trim Whitespace By Line", "Trim Whitespace"}},
        {"kol", {"Keep Only Uppercase Letters", "Keep Only URLs"}},
        // The "…" of a command that asks first is no part of its name.
        {"word wrap",
         {QStringLiteral("Word Wrap\u2026"), QStringLiteral("Word Wrap and Respect Code Comments\u2026")}},
        {"Word Wrap...", {QStringLiteral("Word Wrap\u2026")}},
    };
    // The query is streamed alongside the failure so a wrong ordering names the case that produced
    // it.
    for (const Case& c : cases) {
        EXPECT_EQ(names(scrivloom::filteredItems(items, QString::fromLatin1(c.query))), c.order) << c.query;
    }
}

// The highlight looks for the untrimmed search text, ignoring case, and marks only its first
// occurrence. A scattered match such as "tws" gets none. " white " with a trailing space is not in
// the title, so it gets none either.
TEST(PaletteRows, OnlyAContiguousMatchOfTheRawSearchTextIsHighlighted) {
    struct Case {
        const char* name;
        const char* search;
        const char* highlighted;
    };
    const Case cases[] = {
        {"Trim Whitespace", "tws", ""},
        {"Trim Whitespace", "white", "White"},
        {"Trim Whitespace", "WHITE", "White"},
        {"Trim Whitespace", "", ""},
        // The search text is not trimmed for the highlight.
        {"Trim Whitespace", "m w", "m W"},
        {"Trim Whitespace", " white ", ""},
        // Only the first occurrence.
        {"Lowercase Lowercase", "case", "case"},
    };
    for (const Case& c : cases) {
        const platform::AttributedString row =
            scrivloom::styledPaletteTitle(QString::fromLatin1(c.name), QString::fromLatin1(c.search));
        // Styling must not change the characters of the title, only their attributes.
        EXPECT_EQ(row.string(), QString::fromLatin1(c.name)) << c.search;
        EXPECT_EQ(highlightedPart(row), QString::fromLatin1(c.highlighted)) << c.name << " / " << c.search;
    }
}

// Angle brackets, ampersand and quotes must come back as typed, and the highlight must cover them
// as plain characters.
TEST(PaletteRows, TitlesWithMarkupCharactersReadBackUnchanged) {
    const QString name = QStringLiteral("Encode <b> & \"Decode\"");
    const platform::AttributedString row = scrivloom::styledPaletteTitle(name, QStringLiteral("<b> &"));
    EXPECT_EQ(row.string(), name);
    EXPECT_EQ(highlightedPart(row), QStringLiteral("<b> &"));
}

// Every run is checked, the highlighted one included, so the highlight only adds a background and
// never drops the bold font.
TEST(PaletteRows, TheWholeTitleIsInTheBoldBodyFont) {
    const platform::AttributedString row =
        scrivloom::styledPaletteTitle(QStringLiteral("Trim Whitespace"), QStringLiteral("white"));
    ASSERT_FALSE(row.runs().empty());
    for (const auto& run : row.runs()) {
        const auto* font =
            platform::findAttributeOf<platform::Font>(run.attributes, platform::attribute::kFont);
        ASSERT_NE(font, nullptr);
        EXPECT_TRUE(font->isBold());
    }
}

// The relative luminance of `color` (0 black to 1 white), as readability
// measures compare text with its background.
double luminance(const QColor& color) {
    // Undoes the sRGB gamma curve per channel: values up to 0.04045 are linear divided by 12.92,
    // higher ones follow the 2.4 power curve.
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    // Green weighs most and blue least, so pure green comes out near 0.72 and pure blue near 0.07.
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

// The strongest contrast between any pixel of `image` and the colour most
// of its pixels have, the background it is drawn on: 1 for a blank image,
// 21 for black on white.
double strongestContrast(const QImage& image) {
    // A histogram of exact pixel values; the most frequent one is taken as the background.
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            ++counts[image.pixel(x, y)];
        }
    }
    // A zero-sized image has no pixels and so no background; 1 means no contrast.
    if (counts.empty()) {
        return 1;
    }
    // On a tie in counts, max_element keeps the first maximum, and the map iterates in ascending
    // QRgb order, so the lowest pixel value wins.
    const QRgb background = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                                return a.second < b.second;
                            })->first;
    const double backgroundLuminance = luminance(QColor(background));
    // Starting at 1 keeps the result at least 1. White on black gives (1 + 0.05) / (0 + 0.05) =
    // 21.
    double strongest = 1;
    for (const auto& [pixel, count] : counts) {
        const double one = luminance(QColor(pixel));
        strongest = std::max(strongest, (std::max(one, backgroundLuminance) + 0.05) /
                                            (std::min(one, backgroundLuminance) + 0.05));
    }
    return strongest;
}

// Tests share one lazily built palette, the picks it reports, and the user-default keys they
// wrote.
class CommandPaletteTest : public shelltest::ShellFixture {
protected:
    // Clearing the sources means the palette lists only catalogue commands unless a test installs
    // services or scripts itself.
    void SetUp() override {
        ShellFixture::SetUp();
        savedSources = CommandPickerWindowController::sources();
        CommandPickerWindowController::sources() = {};
    }
    // Run-count keys are removed so counts don't leak into later tests, and the palette is
    // destroyed before the base fixture tears down.
    void TearDown() override {
        for (const std::string& key : countedKeys) {
            platform::UserDefaults::standard().removeObject(key);
        }
        CommandPickerWindowController::sources() = savedSources;
        palette.reset();
        ShellFixture::TearDown();
    }

    // Reuses an existing palette, including one a test installed beforehand, so its search text
    // and flags carry over between calls. The callbacks are attached only when the palette is
    // created here.
    CommandPickerWindowController& open() {
        if (!palette) {
            palette = std::make_unique<CommandPickerWindowController>();
            // Each pick, possibly empty, is appended so tests can count how many picks arrived and
            // inspect the last.
            palette->didSelectCommand = [this](std::optional<CommandItem> picked) {
                picks.push_back(picked);
            };
            palette->didSelectCommandForNewNode = [this](std::optional<CommandItem> picked) {
                nodePicks.push_back(picked);
            };
        }
        palette->showWindow();
        activate(*palette);
        return *palette;
    }

    // Gives the command of `selector` `count` runs, as running it would.
    void setRunCount(const std::string& selector, int count) {
        // The key is "command_run_" followed by the command's display name, read from a command
        // built for the selector. The key is remembered so TearDown can remove it.
        const auto command = scrivloom::actionForSelector(selector)->makeCommand();
        const std::string key = "command_run_" + command->name().toStdString();
        // setInteger takes the value first and the key second.
        platform::UserDefaults::standard().setInteger(count, key);
        countedKeys.push_back(key);
    }

    // Counts the rows the table's model currently shows, after any filtering.
    int rows() { return palette->tableView()->model()->rowCount(); }
    // Reads the display data of column 0, the title as the table presents it.
    QString rowTitle(int row) { return palette->tableView()->model()->index(row, 0).data().toString(); }

    // The sources as they were before SetUp cleared them.
    scrivloom::PaletteSources savedSources;
    std::unique_ptr<CommandPickerWindowController> palette;
    std::vector<std::optional<CommandItem>> picks;
    std::vector<std::optional<CommandItem>> nodePicks;
    std::vector<std::string> countedKeys;
};

// With every count at 0, the expected order is the catalogue's own order, then the single service,
// then the single script.
TEST_F(CommandPaletteTest, WithoutRunCountsTheCatalogueComesFirstThenServicesThenScripts) {
    CommandPickerWindowController::sources().services = [] {
        return std::vector<CommandItem>{
            {"Make Sticky", "RunThirdPartyService:", 0, std::nullopt, "service-Make Sticky"}};
    };
    CommandPickerWindowController::sources().scripts = [] {
        return std::vector<CommandItem>{
            {"tidy", "runScriptTuple:", 0, QStringLiteral("JSFile"), "scripttidy"}};
    };
    open();
    std::vector<CommandItem> expected = scrivloom::allCommandItems();
    expected.push_back(CommandPickerWindowController::sources().services().front());
    expected.push_back(CommandPickerWindowController::sources().scripts().front());
    ASSERT_TRUE(palette->sortedItems);
    EXPECT_EQ(*palette->sortedItems, expected);
    EXPECT_EQ(rows(), int(expected.size()));
    EXPECT_EQ(palette->searchField()->placeholderText(), QStringLiteral("Search for Command or Script..."));
}

// The counts rank as 9 (entry 4), 4 (entries 2 and 5), 1 (entries 1 and 3) and 0, giving 4, 2, 5,
// 1, 3, 0. Setting each pair in reverse proves that ties follow catalogue order, not the order the
// counts were written.
TEST_F(CommandPaletteTest, OrdersByRunCountAndKeepsCatalogueOrderAmongEqualCounts) {
    const std::vector<CommandItem> catalogue = scrivloom::allCommandItems();
    ASSERT_GE(catalogue.size(), 6u);
    // Two pairs of equal counts, each pair given in reverse catalogue order.
    setRunCount(catalogue[5].selector, 4);
    setRunCount(catalogue[2].selector, 4);
    setRunCount(catalogue[4].selector, 9);
    setRunCount(catalogue[3].selector, 1);
    setRunCount(catalogue[1].selector, 1);
    open();
    const std::vector<QString> order = names(*palette->sortedItems);
    const std::vector<QString> top(order.begin(), order.begin() + 6);
    EXPECT_EQ(top, (std::vector<QString>{catalogue[4].name, catalogue[2].name, catalogue[5].name,
                                         catalogue[1].name, catalogue[3].name, catalogue[0].name}));
    EXPECT_EQ(rowTitle(0), catalogue[4].name);
}

// Two stored titles spell "Non-ASCIl" with a lower-case L; a person types
// and reads "Non-ASCII", and the stored spelling still finds them too.
TEST_F(CommandPaletteTest, FindsTheNonAsciiCommandsByTheirRightSpellingAndTheStoredOne) {
    // Each case names the selector expected first and the title the top row must display.
    const struct {
        const char* query;
        std::string selector;
        QString shown;
    } cases[] = {
        {"remove all non-ascii", "RemoveNonAscii:", QStringLiteral("Remove All Non-ASCII Characters")},
        {"Keep Only Non-ASCII Characters", "KeepNonAscii:", QStringLiteral("Keep Only Non-ASCII Characters")},
        {"remove all non-ascil", "RemoveNonAscii:", QStringLiteral("Remove All Non-ASCII Characters")},
    };
    open();
    // Clearing before typing makes each query start from an empty field.
    for (const auto& c : cases) {
        palette->searchField()->clear();
        type(palette->searchField(), QString::fromLatin1(c.query));
        const std::vector<CommandItem>& kept = palette->filteredItems();
        ASSERT_FALSE(kept.empty()) << c.query;
        EXPECT_EQ(kept.front().selector, c.selector) << c.query;
        EXPECT_EQ(rowTitle(0), c.shown) << c.query;
    }
}

// Typing scattered letters filters by them, and the first remaining row ends up selected.
TEST_F(CommandPaletteTest, TypingNarrowsTheRowsAndHighlightsOnlyContiguousMatches) {
    open();
    type(palette->searchField(), QStringLiteral("tws"));
    EXPECT_EQ(palette->filter(), QStringLiteral("tws"));
    const auto& kept = palette->filteredItems();
    ASSERT_NE(std::find_if(kept.begin(), kept.end(),
                           [](const CommandItem& i) { return i.name == "Trim Whitespace"; }),
              kept.end());
    EXPECT_EQ(palette->tableView()->selectedRow(), 0);

    palette->searchField()->clear();
    type(palette->searchField(), QStringLiteral("white"));
    // Every row kept for "white" must hold it as one piece, ignoring case.
    for (int row = 0; row < rows(); ++row) {
        EXPECT_TRUE(rowTitle(row).contains(QStringLiteral("white"), Qt::CaseInsensitive))
            << rowTitle(row).toStdString();
    }
    // Confirms the loop above saw at least one row, so its checks were not vacuous.
    ASSERT_GT(rows(), 0);
    EXPECT_EQ(highlightedPart(scrivloom::styledPaletteTitle(QStringLiteral("Trim Whitespace"),
                                                            palette->searchField()->text())),
              QStringLiteral("White"));
}

// Typing a command's whole title and Return runs that command, whatever
// other titles the letters are scattered through and however often they ran.
TEST_F(CommandPaletteTest, ReturnAfterACommandsTitleOrAPieceOfItPicksThatCommand) {
    // These counts rank rival titles higher by usage, such as TrimWhitespacePerLine with 5 runs
    // against the exact "trim whitespace", so the cases show that match quality beats run count.
    setRunCount("TrimWhitespacePerLine:", 5);
    setRunCount("KeepUppercaseLetters:", 3);
    setRunCount("RemoveDuplicates:", 2);
    struct Case {
        const char* typed;
        const char* picked;
    };
    const Case cases[] = {
        {"keep only urls", "KeepURLs:"},
        {"Keep Only URLs", "KeepURLs:"},
        {"roman", "AddLineNumbersRomanNumerals:"},
        {"trim whitespace", "TrimWhitespace:"},
        {"trim whitespace by line", "TrimWhitespacePerLine:"},
    };
    // Opening again on each pass is needed because Return closes the palette.
    for (const Case& c : cases) {
        open();
        palette->searchField()->clear();
        type(palette->searchField(), QString::fromLatin1(c.typed));
        sendKey(palette->searchField(), Qt::Key_Return, QStringLiteral("\r"));
        ASSERT_FALSE(picks.empty()) << c.typed;
        ASSERT_TRUE(picks.back()) << c.typed;
        EXPECT_EQ(picks.back()->selector, c.picked) << c.typed;
    }
}

// The palette opens where the person is looking: over the window they were
// working in, not wherever the window manager puts a new window.
TEST_F(CommandPaletteTest, OpensCentredOverTheWindowInUse) {
    // The editor's host window and the delegate come from ShellFixture.
    QWidget* window = editor.hostWindow();
    ASSERT_NE(window, nullptr);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Two different window positions show that the palette follows the window and is not placed at
    // a fixed spot.
    for (const QPoint corner : {screen.topLeft() + QPoint(10, 10), screen.topLeft() + QPoint(120, 140)}) {
        window->setGeometry(QRect(corner, QSize(660, 440)));
        window->show();
        activate(*window);
        // Opens the palette through the delegate's quickCommand: action, the same route a menu
        // item takes.
        ASSERT_TRUE(delegate->perform("quickCommand:"));
        CommandPickerWindowController& shown = delegate->palette().commandPickerWindowController();
        QApplication::processEvents();
        // Events are processed first so the palette has been placed before its frame is read.
        const QRect placed = shown.frameGeometry();
        // Within what the window's final layout may add to its width.
        EXPECT_LE(std::abs(placed.center().x() - window->frameGeometry().center().x()), 4)
            << placed.x() << "," << placed.y();
        // Besides being horizontally centred, the palette must start inside the window's frame,
        // not above or beside it.
        EXPECT_TRUE(window->frameGeometry().contains(placed.topLeft())) << placed.x() << "," << placed.y();
        // Closed so the next pass opens it afresh at the new window position.
        shown.close();
    }
}

// Spaces trim to a blank query, so the row count must match the unfiltered count.
TEST_F(CommandPaletteTest, AQueryOfSpacesShowsEveryRow) {
    open();
    const int all = rows();
    type(palette->searchField(), QStringLiteral("   "));
    EXPECT_FALSE(palette->filter());
    EXPECT_EQ(rows(), all);
}

// selectRow(-1) leaves nothing selected; Return then falls back to the first filtered row, reports
// it once and hides the palette.
TEST_F(CommandPaletteTest, ReturnWithoutSelectionPicksTheFirstRow) {
    open();
    type(palette->searchField(), QStringLiteral("white"));
    const CommandItem first = palette->filteredItems().front();
    palette->tableView()->selectRow(-1);
    sendKey(palette->searchField(), Qt::Key_Return, QStringLiteral("\r"));
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks.front(), first);
    EXPECT_FALSE(palette->isVisible());
}

// The query matches nothing, so Return hides the palette without calling didSelectCommand.
TEST_F(CommandPaletteTest, ReturnOnAnEmptyListOnlyCloses) {
    open();
    type(palette->searchField(), QStringLiteral("zzzzqqq"));
    EXPECT_EQ(rows(), 0);
    sendKey(palette->searchField(), Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_TRUE(picks.empty());
    EXPECT_FALSE(palette->isVisible());
}

// The item list is copied before the first pick because picking closes the palette. The double
// click is emitted as the table's signal, after reopening the palette.
TEST_F(CommandPaletteTest, ReturnAndDoubleClickInTheTablePickTheSelectedRow) {
    open();
    const std::vector<CommandItem> items = palette->filteredItems();
    // Down in the search field moves focus into the table.
    sendKey(palette->searchField(), Qt::Key_Down);
    EXPECT_TRUE(palette->tableView()->hasFocus());
    palette->tableView()->selectRow(2);
    sendKey(palette->tableView(), Qt::Key_Return, QStringLiteral("\r"));
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks.back(), items[2]);

    open();
    palette->tableView()->selectRow(3);
    emit palette->tableView()->doubleClicked(palette->tableView()->model()->index(3, 0));
    // Two picks in total: one from Return and one from the double click.
    ASSERT_EQ(picks.size(), 2u);
    EXPECT_EQ(picks.back(), items[3]);
}

// Up from row 1 only moves the selection to row 0 and leaves onTopRow false. A second Up while on
// row 0 sets onTopRow and gives focus back to the search field.
TEST_F(CommandPaletteTest, UpOnTheFirstRowReturnsToTheSearchField) {
    open();
    sendKey(palette->searchField(), Qt::Key_Down);
    ASSERT_TRUE(palette->tableView()->hasFocus());
    palette->tableView()->selectRow(1);
    sendKey(palette->tableView(), Qt::Key_Up);
    EXPECT_FALSE(palette->tableView()->onTopRow);
    EXPECT_TRUE(palette->tableView()->hasFocus());
    EXPECT_EQ(palette->tableView()->selectedRow(), 0);
    sendKey(palette->tableView(), Qt::Key_Up);
    EXPECT_TRUE(palette->tableView()->onTopRow);
    EXPECT_TRUE(palette->searchField()->hasFocus());
}

// Activating another window is enough to hide the palette, and hiding this way reports no pick.
TEST_F(CommandPaletteTest, LosingFocusClosesWithoutAPick) {
    open();
    ASSERT_TRUE(palette->isActiveWindow());
    QWidget other;
    other.show();
    activate(other);
    EXPECT_FALSE(palette->isVisible());
    EXPECT_TRUE(picks.empty());
}

// Closing keeps the search text and the filtered rows for the next opening.
TEST_F(CommandPaletteTest, TheSearchSurvivesClosingAndReopening) {
    open();
    type(palette->searchField(), QStringLiteral("white"));
    const int narrowed = rows();
    palette->close();
    open();
    EXPECT_EQ(palette->searchField()->text(), QStringLiteral("white"));
    EXPECT_EQ(palette->filter(), QStringLiteral("white"));
    EXPECT_EQ(rows(), narrowed);
    // Kept, but chosen whole: what is typed next starts a new search.
    type(palette->searchField(), QStringLiteral("lower"));
    EXPECT_EQ(palette->filter(), QStringLiteral("lower"));
    EXPECT_GT(rows(), 0);
}

// The first Escape only clears a non-empty search and restores every row; a second Escape on the
// empty field closes the palette, with no pick.
TEST_F(CommandPaletteTest, EscapeEmptiesTheSearchAndThenClosesThePalette) {
    open();
    const int everything = rows();
    type(palette->searchField(), QStringLiteral("zz"));
    sendKey(palette->searchField(), Qt::Key_Escape);
    EXPECT_EQ(palette->searchField()->text(), QString());
    EXPECT_FALSE(palette->filter()) << "a blank search filters nothing";
    EXPECT_EQ(rows(), everything);
    EXPECT_TRUE(palette->isVisible());
    sendKey(palette->searchField(), Qt::Key_Escape);
    EXPECT_FALSE(palette->isVisible());
    EXPECT_TRUE(picks.empty());
}

// The same two-step Escape works while focus is in the table, after Down moved it there from the
// search field.
TEST_F(CommandPaletteTest, EscapeInTheListEmptiesTheSearchAndThenClosesThePalette) {
    open();
    type(palette->searchField(), QStringLiteral("case"));
    sendKey(palette->searchField(), Qt::Key_Down);
    sendKey(palette->tableView(), Qt::Key_Down);
    sendKey(palette->tableView(), Qt::Key_Escape);
    EXPECT_EQ(palette->searchField()->text(), QString());
    EXPECT_TRUE(palette->isVisible());
    sendKey(palette->tableView(), Qt::Key_Escape);
    EXPECT_FALSE(palette->isVisible());
    EXPECT_TRUE(picks.empty());
}

// The palette with the row views its table draws in reach.
class VisiblePalette : public CommandPickerWindowController {
public:
    using CommandPickerWindowController::rowView;
};

// A script's row shows the application's own "JSFile" image before its name.
TEST_F(CommandPaletteTest, AScriptRowDrawsTheApplicationsScriptImage) {
    // Points resource lookup at the application's resources so the "JSFile" image can be found,
    // and clears it again at the end.
    platform::Bundle::setResourceDirectory(QStringLiteral(SCRIVLOOM_RESOURCES_DIR));
    CommandPickerWindowController::sources().scripts = [] {
        return std::vector<CommandItem>{
            {"tidy", "runScriptTuple:", 0, QStringLiteral("JSFile"), "scripttidy"}};
    };
    // A reference to the derived type is kept before ownership moves into `palette`, so rowView
    // stays reachable. open() then reuses this instance instead of building a plain one.
    auto visible = std::make_unique<VisiblePalette>();
    const VisiblePalette& shown = *visible;
    palette = std::move(visible);
    palette->onlyShowScripts = true;
    open();
    const auto script = shown.rowView(0);
    ASSERT_TRUE(script.image);
    // A null pixmap at 16 pixels would mean the image named by the item did not load.
    EXPECT_FALSE(script.image->pixmap(16).isNull());
    platform::Bundle::setResourceDirectory(QString());
}

// A service is installed too, so the check shows that scripts-only mode leaves it out and keeps
// the scripts in their given order.
TEST_F(CommandPaletteTest, ScriptsOnlyListsScriptsUnderItsOwnPlaceholder) {
    CommandPickerWindowController::sources().services = [] {
        return std::vector<CommandItem>{
            {"Make Sticky", "RunThirdPartyService:", 0, std::nullopt, "service-Make Sticky"}};
    };
    CommandPickerWindowController::sources().scripts = [] {
        return std::vector<CommandItem>{
            {"tidy", "runScriptTuple:", 0, QStringLiteral("JSFile"), "scripttidy"},
            {"shout", "runScriptTuple:", 0, QStringLiteral("JSFile"), "scriptshout"}};
    };
    palette = std::make_unique<CommandPickerWindowController>();
    palette->onlyShowScripts = true;
    open();
    EXPECT_EQ(names(*palette->sortedItems), (std::vector<QString>{"tidy", "shout"}));
    EXPECT_EQ(palette->searchField()->placeholderText(), QStringLiteral("Search for Script..."));
}

// The flag is set after opening, so the first pick goes to the new-node callback. The next open()
// resets it, and the pick after that goes to didSelectCommand instead.
TEST_F(CommandPaletteTest, APickGoesToTheNewNodeCallbackOnlyUntilTheNextOpening) {
    open();
    palette->pipelineWindowIsFrontmost = true;
    palette->chooseSelectedItem();
    EXPECT_EQ(nodePicks.size(), 1u);
    EXPECT_TRUE(picks.empty());
    open();
    palette->chooseSelectedItem();
    EXPECT_EQ(nodePicks.size(), 1u);
    EXPECT_EQ(picks.size(), 1u);
}

// Runs the full path from the menu action to the editor: "Shout" becomes "shout" once the
// Lowercase command is chosen.
TEST_F(CommandPaletteTest, AMenuPickRunsThePickedCommandOnTheNote) {
    editor.setText(QStringLiteral("Shout"));
    ASSERT_TRUE(delegate->perform("quickCommand:"));
    CommandPickerWindowController& shown = delegate->palette().commandPickerWindowController();
    EXPECT_TRUE(shown.isVisible());
    type(shown.searchField(), QStringLiteral("lowercase"));
    const std::vector<CommandItem> kept = shown.filteredItems();
    const auto lowercase = std::find_if(kept.begin(), kept.end(),
                                        [](const CommandItem& i) { return i.selector == "Lowercase:"; });
    ASSERT_NE(lowercase, kept.end());
    // The found position in the filtered list is used as the row index, because the table shows
    // the filtered items in that order.
    shown.tableView()->selectRow(int(lowercase - kept.begin()));
    shown.chooseSelectedItem();
    EXPECT_FALSE(shown.isVisible());
    // The edit is checked only after pending events are processed.
    QApplication::processEvents();
    EXPECT_EQ(editor.string(), QStringLiteral("shout"));
}

// One pass builds the palette directly in the dark appearance. The other builds and closes it in
// the light appearance before switching to dark, so row colours must follow the appearance change.
TEST_F(CommandPaletteTest, RowTitlesReadInTheDarkAppearanceSelectedOrNot) {
    using platform::ApplicationControl::Appearance;
    // The application palette is saved so it can be restored after the test forces appearances.
    const QPalette before = QApplication::palette();
    for (const bool madeInLight : {false, true}) {
        palette.reset();
        if (madeInLight) {
            platform::ApplicationControl::setAppearance(Appearance::Light);
            open().close();
        }
        platform::ApplicationControl::setAppearance(Appearance::Dark);
        open();
        type(palette->searchField(), QStringLiteral("case"));
        QTableView* table = palette->tableView();
        // Only the table's viewport is grabbed, so each row's rectangle can be cut from it.
        const QImage shot = table->viewport()->grab().toImage();
        // Row 0 is the selected one, the rows after it are not.
        for (int row = 0; row < std::min(rows(), 2); ++row) {
            const QModelIndex index = table->model()->index(row, 0);
            EXPECT_EQ(table->selectionModel()->isSelected(index), row == 0);
            // 4.5 to 1 is the usual least contrast of readable body text.
            EXPECT_GE(strongestContrast(shot.copy(table->visualRect(index))), 4.5)
                << rowTitle(row).toStdString()
                << (madeInLight ? ", palette made in the light appearance" : "");
        }
        // Ensures at least two rows were measured, one selected and one not.
        EXPECT_GE(rows(), 2);
    }
    platform::ApplicationControl::followSystemAppearance();
    QApplication::setPalette(before);
}

// Saves the grabbed palette as a PNG in the screenshot folder; mkpath creates the folder when it
// does not exist yet.
TEST_F(CommandPaletteTest, ScreenshotOfTheOpenPaletteWithAHighlightedMatch) {
    open();
    type(palette->searchField(), QStringLiteral("white"));
    const QImage shot = palette->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const QString folder = QStringLiteral(SCRIVLOOM_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(shot.save(folder + QStringLiteral("/command-palette.png")));
}

}  // namespace
