/*
 * Checks the application's action table, where each row ties a selector to a command factory and a
 * completion kind, and catalogue rows also carry an identity and a palette name. Lookups by
 * selector and by design name must return the very row in the table. Each row's completion kind is
 * compared with the design lists built in designedKinds, in both directions. The catalogue built
 * by allCommandItems is checked for size, order, shown texts and run counts. The fixture tests
 * first clear every row's stored run counter, then run commands through the delegate and read the
 * counts back.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <algorithm>
#include <map>
#include <set>

#include "Application/Commands/CommandHistory.h"
#include "Application/Commands/NumberCommands.h"
#include "Application/Commands/Settings.h"
#include "Application/Commands/SystemToolCommands.h"
#include "Application/Commands/WrapCommands.h"
#include "Application/Shell/ActionTable.h"
#include "Application/Shell/CommandCatalogue.h"
#include "Application/Transforms/AsciiFiltering.h"
#include "Application/Transforms/CharacterCleanup.h"
#include "Application/Transforms/ItemExtraction.h"
#include "tests/Application/Shell/MadeCommand.h"
#include "tests/Application/Shell/ShellFixture.h"

namespace {

using scrivloom::Action;
using scrivloom::actionForSelector;
using scrivloom::actionTable;
using scrivloom::allCommandItems;
using scrivloom::CommandItem;

// A set insert whose second member is false marks a duplicate. Identity checks apply only to rows
// with a catalogue row, since the other rows have no palette entry.
TEST(ActionTable, EverySelectorNamesExactlyOneRowAndEveryIdentityIsUniqueAndWellFormed) {
    std::set<std::string> selectors;
    std::set<QString> uuids;
    // Lowercase letters, one dot, then letters of either case: "foxed.uranium" matches, while
    // "pace-scottish" or "a.b.c" would not.
    const QRegularExpression wordPair(QStringLiteral("^[a-z]+\\.[A-Za-z]+$"));
    for (const Action& action : actionTable()) {
        EXPECT_TRUE(selectors.insert(action.selector).second) << action.selector;
        // The lookup must hand back the address of the table's own entry, not an equal copy.
        EXPECT_EQ(actionForSelector(action.selector), &action);
        EXPECT_TRUE(action.selector.ends_with(':')) << action.selector;
        // ASSERT ends the test at the first row whose factory gives no command.
        ASSERT_TRUE(action.makeCommand()) << action.selector;
        if (action.hasCatalogueRow()) {
            EXPECT_TRUE(uuids.insert(action.uuid).second) << action.uuid.toStdString();
            EXPECT_TRUE(wordPair.match(action.uuid).hasMatch()) << action.uuid.toStdString();
            EXPECT_FALSE(action.uuid.startsWith(QStringLiteral("service-")));
            EXPECT_FALSE(action.uuid.startsWith(QStringLiteral("script")));
            EXPECT_FALSE(action.paletteName.isEmpty());
        }
    }
    // An unknown selector yields null rather than some fallback row.
    EXPECT_EQ(actionForSelector("NoSuchAction:"), nullptr);
}

// How each action's completion treats its command's outcome, as the
// application's design lists it, kind by kind.
std::map<std::string, scrivloom::CompletionKind> designedKinds() {
    using Kind = scrivloom::CompletionKind;
    // Each kind is paired with its selectors. A selector belongs in exactly one list, which the
    // loop below checks.
    const std::pair<Kind, std::vector<std::string>> lists[] = {
        {Kind::AlwaysLoud,
         {"AddLeadingZeros:", "AddNumbers:", "FormatAsCurrency:", "FormatOrdinal:", "FormatScientific:",
          "SpellOutNumbers:", "SubtractNumbers:"}},
        {Kind::AlwaysQuiet,
         {"AbbreviateTilde:",
          "ExpandTilde:",
          "RunShellCommand:",
          "runScript:",
          "runScriptTuple:",
          "repeatLastScript:",
          "OpenURLs:",
          "OpenAddressesInAppleMaps:",
          "OpenAddressesInGoogleMaps:",
          "GetSafariCurrentPageSource:",
          "SafariGetCurrentURL:",
          "SafariGetAllURLs:",
          "SafariGetCurrentMarkdownURL:",
          "SafariGetAllMarkdownURLs:",
          "ChromeGetCurrentURL:",
          "ChromeGetAllURLs:",
          "ChromeGetCurrentMarkdownURL:",
          "ChromeGetAllMarkdownURLs:",
          "BraveGetCurrentURL:",
          "BraveGetAllURLs:",
          "BraveGetCurrentMarkdownURL:",
          "BraveGetAllMarkdownURLs:",
          "RunParleyExplainText:",
          "RunParleyFixSpellingGrammer:",
          "RunParleyFreeform:",
          "RunParleyImproveWriting:",
          "RunParleySummarizeText:"}},
        {Kind::SuccessDecides,
         {"AppendLinesWith:",
          "PrependLinesWith:",
          "ConvertToPlainText:",
          "ConvertURLsToMarkdownLinks:",
          "EncryptAES:",
          "DecryptAES:",
          "KeepLinesContaining:",
          "RemoveLinesContaining:",
          "KeepAddresses:",
          "KeepDates:",
          "KeepEmails:",
          "KeepPhoneNumbers:",
          "KeepURLs:",
          "KeepNumbers:",
          "KeepAlphaNumerics:",
          "KeepAscii:",
          "KeepControlCharacters:",
          "KeepDigits:",
          "KeepIllegalCharacters:",
          "KeepLetters:",
          "KeepLowercaseLetters:",
          "KeepNewlines:",
          "KeepNonAscii:",
          "KeepPunctuation:",
          "KeepSymbols:",
          "KeepUppercaseLetters:",
          "KeepWhitespace:",
          "KeepWhitespaceNewlines:",
          "RemoveAlphaNumerics:",
          "RemoveAscii:",
          "RemoveControlCharacters:",
          "RemoveDigits:",
          "RemoveIllegalCharacters:",
          "RemoveLetters:",
          "RemoveLowercaseLetters:",
          "RemoveNewlines:",
          "RemoveNonAscii:",
          "RemovePunctuation:",
          "RemoveSymbols:",
          "RemoveUppercaseLetters:",
          "RemoveWhitespace:",
          "RemoveWhitespaceNewlines:"}},
        {Kind::SuccessOnly,
         {"AddLineNumbersPlain:",
          "AddLineNumbersPeriod:",
          "AddLineNumbersParenthesis:",
          "AddLineNumbersDash:",
          "AddLineNumbersColon:",
          "AddLineNumbersOrdinal:",
          "AddLineNumbersRomanNumerals:",
          "BR2NL:",
          "NL2BR:",
          "Base64Encode:",
          "Base64Decode:",
          "CapitalizeSentences:",
          "CleanURL:",
          "ConvertIntoHTMLList:",
          "ConvertMarkdownToHTML:",
          "EscapeString:",
          "StripSlashes:",
          "ExtractTextFromHTML:",
          "JSONFormat:",
          "JSONMinimize:",
          "JSONSortKeys:",
          "Lowercase:",
          "Uppercase:",
          "TitleCase:",
          "MD5:",
          "SHA256:",
          "SHA512:",
          "ROT13:",
          "RemoveBlankLines:",
          "RemoveConsecutiveWhitespapce:",
          "RemoveDuplicates:",
          "RemoveDuplicatesIgnoreCase:",
          "RemoveDuplicatesIgnoreWhitespace:",
          "RemoveDuplicatesIgnoreWhitespaceIgnoreCase:",
          "ReverseCharacters:",
          "ReverseLines:",
          "ShuffleCharacters:",
          "ShuffleLines:",
          "Slugify:",
          "SortAscending:",
          "SortAscendingIgnoreCase:",
          "SortAscendingNumerically:",
          "SortDescending:",
          "SortDescendingIgnoreCase:",
          "SortDescendingNumerically:",
          "SpacesToTabs:",
          "TabsToSpaces:",
          "StraightenQuotes:",
          "URLEncode:",
          "URLDecode:",
          "RunThirdPartyService:",
          "takeSnapshot:"}},
        {Kind::SuccessOnlyQuietFailure,
         {"TrimWhitespace:", "TrimWhitespacePerLine:", "TrimLeadingWhitespacePerLine:",
          "TrimTrailingWhitespacePerLine:", "TrimCharactersPerLine:", "TrimLeadingCharactersPerLine:",
          "TrimTrailingCharactersPerLine:", "WordWrap:", "WordWrapRespectingCodeComments:", "CharacterWrap:",
          "UnwrapLines:", "UnwrapLinesKeepBlankLines:", "SmartPunctuation:", "QVTitleCase:"}},
        {Kind::SuccessOnlyQuietSuccess, {"AddLineNumbersCustom:"}},
        {Kind::StatusOnly, {"MarkdownPreview:"}},
        {Kind::ScreenCapture, {"OCRScreen:"}},
    };
    // Keyed by selector so the test can find each row's designed kind in one lookup.
    std::map<std::string, Kind> kinds;
    for (const auto& [kind, selectors] : lists) {
        for (const std::string& selector : selectors) {
            // emplace returns false when the selector is already a key, so a selector in two lists
            // is reported and keeps the kind of the first list.
            EXPECT_TRUE(kinds.emplace(selector, kind).second) << selector << " is listed twice";
        }
    }
    // The translation selectors are built from language names, so "French" gives
    // "RunParleyTranslateToFrench:", each AlwaysQuiet.
    for (const char* language :
         {"Arabic",     "Bengali", "English",  "Farsi",    "French",    "German",          "Hindi",
          "Indonesian", "Italian", "Japanese", "Javanese", "Korean",    "MandarinChinese", "Marathi",
          "Portuguese", "Punjabi", "Russian",  "Spanish",  "Swahili",   "Tagalog",         "Tamil",
          "Telugu",     "Thai",    "Turkish",  "Urdu",     "Vietnamese"}) {
        kinds.emplace(std::string("RunParleyTranslateTo") + language + ":", Kind::AlwaysQuiet);
    }
    return kinds;
}

// Checks both ways: each table row has the kind its design names, and each designed selector is a
// row unless the delegate runs it itself.
TEST(ActionTable, EveryRowCompletesWithTheKindItsActionIsDesignedFor) {
    const std::map<std::string, scrivloom::CompletionKind> designed = designedKinds();
    // Its action switches streaming on or off and completes no run: the row
    // is there for the palette.
    const std::set<std::string> completesNoRun = {"StreamToMarked:"};
    std::set<std::string> inTable;
    for (const Action& action : actionTable()) {
        inTable.insert(action.selector);
        // The streaming row is skipped before the lookup, so it needs no entry in the design
        // lists.
        if (completesNoRun.contains(action.selector)) {
            continue;
        }
        const auto found = designed.find(action.selector);
        if (found == designed.end()) {
            // A missing design entry is recorded without stopping the loop, so every unlisted row
            // is reported in one run.
            ADD_FAILURE() << action.selector << " has no designed completion kind";
            continue;
        }
        // Compared as ints so that a mismatch prints two plain numbers.
        EXPECT_EQ(static_cast<int>(action.kind), static_cast<int>(found->second)) << action.selector;
    }
    // The delegate runs these itself: scripts and other programs' filters.
    const std::set<std::string> runByTheDelegate = {
        "runScript:", "runScriptTuple:", "repeatLastScript:", "RunThirdPartyService:"};
    // The reverse check catches a designed selector that lost its row.
    for (const auto& [selector, kind] : designed) {
        EXPECT_TRUE(inTable.contains(selector) || runByTheDelegate.contains(selector))
            << selector << " is designed but is no row";
    }
}

// A row without a class of its own is found by its design name, and only such
// a row has one.
TEST(ActionTable, EveryTransformRowHasItsOwnDesignName) {
    std::set<std::string> names;
    for (const Action& action : actionTable()) {
        const auto command = action.makeCommand();
        const bool transforms = dynamic_cast<scrivloom::TransformCommand*>(command.get()) != nullptr;
        // A row's command is a TransformCommand exactly when the row has a non-empty name. A class
        // of its own means no name, and a name means a transform.
        EXPECT_EQ(transforms, !action.name.empty()) << action.selector;
        if (transforms) {
            EXPECT_TRUE(names.insert(action.name).second) << action.name;
            // Lookup by name must return the same table entry that lookup by selector returns.
            EXPECT_EQ(scrivloom::actionNamed(action.name), &action);
        }
    }
    // An unknown name yields null.
    EXPECT_EQ(scrivloom::actionNamed("ZNoSuchCommand"), nullptr);
}

TEST(ActionTable, ActionsCreateTheirOwnClassWhereTheNameDiffersFromTheSelector) {
    // Selectors whose command name differs from the selector, e.g. "KeepEmails:" makes
    // "ZKeepOnlyEmails". The misspelt "Whitespapce" selector is the table's own key and must be
    // used as it stands.
    const std::map<std::string, shelltest::MadeCommand> classes = {
        {"RemoveConsecutiveWhitespapce:", shelltest::transformNamed("ZRemoveConsecutiveWhitespace")},
        {"KeepPhoneNumbers:", shelltest::transformNamed("ZKeepOnlyPhoneNumbers")},
        {"KeepEmails:", shelltest::transformNamed("ZKeepOnlyEmails")},
        {"KeepDates:", shelltest::transformNamed("ZKeepOnlyDates")},
        {"KeepAddresses:", shelltest::transformNamed("ZKeepOnlyAddresses")},
        {"KeepURLs:", shelltest::transformNamed("ZKeepOnlyURLs")},
        {"FormatScientific:", shelltest::transformNamed("ZFormatAsScientific")},
        {"FormatOrdinal:", shelltest::transformNamed("ZFormatAsOrdinal")},
        {"MD5:", shelltest::ofClass<scrivloom::ZMD5>()},
        {"KeepNonAscii:", shelltest::transformNamed("ZKeepNonAscii")},
        {"WordWrapRespectingCodeComments:", shelltest::ofClass<scrivloom::ZWordWrapRespectingCodeComments>()},
    };
    for (const auto& [selector, command] : classes) {
        const Action* action = actionForSelector(selector);
        // ASSERT stops before expectMakes would dereference a null row.
        ASSERT_NE(action, nullptr) << selector;
        shelltest::expectMakes(*action, command);
    }
}

// The palette shows its own texts, typos included; the counter follows the
// command's title.
TEST(ActionTable, CatalogueRowsKeepTheirStoredTextsAndCountTheirCommandsTitle) {
    // A null title or uuid leaves that field unchecked, so each row pins only what it lists.
    struct Row {
        const char* selector;
        const char* paletteName;
        const char* title;
        const char* uuid;
    };
    // Texts are compared byte for byte: "Non-ASCIl" and "Zeroes" are what the palette must show.
    const Row rows[] = {
        {"TabsToSpaces:", "Convert Tabs to Spaces", nullptr, "foxed.uranium"},
        {"SpacesToTabs:", "Convert Spaces to Tabs", nullptr, "lexicon.panelist"},
        {"RemoveDuplicates:", "Remove Duplicate Lines using Literal Comparison", "Remove Duplicates",
         nullptr},
        {"MD5:", "Hash Using MD5", "MD5", "pace.scottish"},
        {"Lowercase:", "Transform to Lowercase", "Convert to Lowercase", nullptr},
        {"RemoveNonAscii:", "Remove All Non-ASCIl Characters", nullptr, nullptr},
        {"KeepNonAscii:", "Keep Only Non-ASCIl Characters", nullptr, nullptr},
        {"WordWrapRespectingCodeComments:", "Word Wrap and Respect Code Comments...",
         "Word Wrap and Respect Code Comments", nullptr},
        {"AddLeadingZeros:", "Add Leading Zeroes...", nullptr, nullptr},
        {"StreamToMarked:", "Stream to Marked.app", "Stream to Marked", nullptr},
        {"OCRScreen:", "Capture Text From Screen", "Capture Screen", "dissent.poltroon"},
        {"RunShellCommand:", "Run Shell Command", nullptr, "anywhere.persist"},
    };
    for (const Row& row : rows) {
        const Action* action = actionForSelector(row.selector);
        ASSERT_NE(action, nullptr) << row.selector;
        EXPECT_EQ(action->paletteName, QString::fromUtf8(row.paletteName));
        if (row.title != nullptr) {
            // The title is read from a freshly made command, not from the row, because run
            // counters are keyed by that title.
            EXPECT_EQ(action->makeCommand()->name(), QString::fromUtf8(row.title));
        }
        if (row.uuid != nullptr) {
            EXPECT_EQ(action->uuid, QString::fromUtf8(row.uuid));
        }
    }
}

TEST(ActionTable, TheCatalogueListsItsRowsInCatalogueOrder) {
    // Building the list is done once here; the checks below read this one snapshot.
    const auto items = allCommandItems();
    // 142 rows of single commands, then 25 translations.
    EXPECT_EQ(items.size(), 167u);
    std::vector<QString> names;
    for (const auto& item : items) {
        names.push_back(item.name);
        // No catalogue row carries an image.
        EXPECT_EQ(item.image, std::nullopt);
    }
    // A sample of names that must appear in this relative order, not next to each other.
    const char* const inOrder[] = {
        "Convert Tabs to Spaces",   "Convert Spaces to Tabs",   "Escape String",
        "Remove Blank Lines",       "Remove All Letters",       "Hash Using MD5",
        "Sort Ascending",           "Transform to Lowercase",   "Trim Whitespace",
        "Stream to Marked.app",     "Add Line Numbers with 1",  "Decrypt with Password\u2026",
        "Capture Text From Screen", "Open All URLs in Browser", "Keep Only Email Addresses"};
    std::size_t position = 0;
    for (const char* name : inOrder) {
        // Each search starts at the previous match, so every name must come at or after the one
        // before it. If "Sort Ascending" stood before "Hash Using MD5", the search from MD5's
        // position would miss it.
        const auto found = std::find(names.begin() + static_cast<std::ptrdiff_t>(position), names.end(),
                                     QString::fromUtf8(name));
        ASSERT_NE(found, names.end()) << name << " is missing or out of order";
        position = static_cast<std::size_t>(found - names.begin());
    }
}

// Run counters live in user defaults under "command_run_" plus the command's title. SetUp removes
// every catalogue row's counter so that each test starts from zero, whatever earlier tests or runs
// stored.
class CatalogueCountTest : public shelltest::ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        for (const auto& item : allCommandItems()) {
            // The key uses the made command's title, which can differ from the palette name the
            // row shows.
            const auto command = actionForSelector(item.selector)->makeCommand();
            platform::UserDefaults::standard().removeObject("command_run_" + command->name().toStdString());
        }
    }

    // Returns the run count of the row showing that name, or records a failure and returns -1 when
    // no row shows it.
    int countOf(const QString& name) {
        for (const auto& item : allCommandItems()) {
            if (item.name == name) {
                return item.runCount;
            }
        }
        ADD_FAILURE() << "no row " << name.toStdString();
        return -1;
    }
};

TEST_F(CatalogueCountTest, ARunRaisesOnlyTheCountOfItsOwnRow) {
    editor.setText(QStringLiteral("a   b"));
    // The selector keeps its stored spelling, while the row it counts under shows "Remove
    // Consecutive Whitespace".
    ASSERT_TRUE(delegate->perform("RemoveConsecutiveWhitespapce:"));

    // Only the row that ran is raised; an unrelated row such as Slugify stays at 0.
    EXPECT_EQ(countOf(QStringLiteral("Remove Consecutive Whitespace")), 1);
    EXPECT_EQ(countOf(QStringLiteral("Slugify")), 0);
    EXPECT_EQ(editor.string(), QStringLiteral("a b"));
}

TEST_F(CatalogueCountTest, BuildingTheListRunsNothing) {
    // Building the list twice must give equal lists and must neither record history nor raise any
    // count.
    const auto before = allCommandItems();
    const auto after = allCommandItems();

    EXPECT_EQ(before, after);
    EXPECT_TRUE(scrivloom::commandHistory().empty());
    for (const auto& item : after) {
        EXPECT_EQ(item.runCount, 0) << item.name.toStdString();
    }
}

// The palette shows the menu's titles, "…" on each command that asks first,
// while the counters that order it stay under the commands' stored titles:
// counts made before keep lifting their rows.
TEST_F(CatalogueCountTest, RowsShowTheMenusTitlesAndKeepTheirCountsUnderTheStoredTitles) {
    // storedTitle is the counter key; null means the command's own title is the key.
    struct Row {
        const char* selector;
        const char* shown;
        const char* storedTitle;
    };
    const Row rows[] = {
        {"KeepLinesContaining:", "Keep Lines Containing\u2026", "Keep Lines Containing..."},
        {"PrependLinesWith:", "Prepend Lines With\u2026", "Prepend Lines With..."},
        {"AddLeadingZeros:", "Add Leading Zeroes\u2026", "Add Leading Zeros"},
        // Counted, as stored since long, under another command's title.
        {"CleanURL:", "Clean URL\u2026", "Extract Text From HTML"},
        {"BraveGetAllURLs:", "Get All Brave URLs\u2026", nullptr},
        {"SortAscending:", "Sort Ascending", nullptr},
    };
    // Each row stores the next number after the one before, 2 for the first row up to 7 for the
    // sixth, so a row reading another row's counter shows a wrong number.
    int count = 1;
    for (const Row& row : rows) {
        const Action* action = actionForSelector(row.selector);
        ASSERT_NE(action, nullptr) << row.selector;
        const std::string stored = row.storedTitle != nullptr ? std::string(row.storedTitle)
                                                              : action->makeCommand()->name().toStdString();
        // Guards the key itself: a changed title would strand counts stored under the old one.
        EXPECT_EQ(action->makeCommand()->name().toStdString(), stored) << "the counter's key stays";
        scrivloom::settings::commandRunCount(stored).set(++count);
    }
    const auto items = allCommandItems();
    // Restarted at 1 so the same pre-increment gives each row the value stored for it above.
    count = 1;
    for (const Row& row : rows) {
        const auto found = std::find_if(items.begin(), items.end(), [&](const CommandItem& item) {
            return item.selector == row.selector;
        });
        ASSERT_NE(found, items.end()) << row.selector;
        EXPECT_EQ(found->name, QString::fromUtf8(row.shown));
        // The count comes from the stored title even where the shown name differs, e.g. CleanURL
        // shows "Clean URL…" but reads "Extract Text From HTML".
        EXPECT_EQ(found->runCount, ++count) << row.selector;
    }
    // The fixture clears counters only in SetUp, so the values stored here are removed before the
    // test ends.
    for (const Row& row : rows) {
        platform::UserDefaults::standard().removeObject(
            "command_run_" + actionForSelector(row.selector)->makeCommand()->name().toStdString());
    }
}

}  // namespace
