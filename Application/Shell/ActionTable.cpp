/*
 * Declares, as one ordered static table, every text command the application offers. Each row pairs
 * a stored selector with a maker for its command object, a completion kind, a palette name, an
 * identity and a menu group. row() builds rows for commands with their own class, transform()
 * builds rows whose command is a TransformCommand around a text function, and asking() marks rows
 * that prompt first. withAIRows() appends the AI prompts and one translation row per language. The
 * table is built once on first use; actionNamed() and actionForSelector() search it from the
 * front, shownTitle() picks the title to display, and menuGroups() and menuGroupTitle() give the
 * menus' order and names.
 */
#include "Application/Shell/ActionTable.h"

#include <algorithm>

#include "Application/AI/ParleyCommands.h"
#include "Application/Commands/AESCommands.h"
#include "Application/Commands/CommandTitles.h"
#include "Application/Commands/LineFilterCommands.h"
#include "Application/Commands/LineNumberCommands.h"
#include "Application/Commands/NumberCommands.h"
#include "Application/Commands/PrependAppendCommands.h"
#include "Application/Commands/ShellCommandPrompt.h"
#include "Application/Commands/SystemToolCommands.h"
#include "Application/Commands/TabCommands.h"
#include "Application/Commands/TransformCommand.h"
#include "Application/Commands/TrimCommands.h"
#include "Application/Commands/WrapCommands.h"
#include "Application/Integrations/BrowserCommands.h"
#include "Application/Integrations/CleanURLWindowController.h"
#include "Application/Integrations/HTMLExtractor.h"
#include "Application/Integrations/LinkCommands.h"
#include "Application/Integrations/MapsCommands.h"
#include "Application/Integrations/ServiceCommands.h"
#include "Application/Integrations/ZScreenCapture.h"
#include "Application/Markdown/MarkdownCommands.h"
#include "Application/Markdown/PerlScriptCommands.h"
#include "Application/Pipelines/TildeCommands.h"
#include "Application/Shell/Selectors.h"
#include "Application/Shell/TransformFamilies.h"
#include "Application/Transforms/BackslashEscapes.h"
#include "Application/Transforms/CaseConversion.h"
#include "Application/Transforms/CharacterCleanup.h"
#include "Application/Transforms/ItemExtraction.h"
#include "Application/Transforms/JSONFormatting.h"
#include "Application/Transforms/ReverseAndShuffle.h"
#include "Application/Transforms/TextEncodings.h"

namespace scrivloom {

namespace {

using platform::CharacterSet;

// For a command class with a default constructor. The maker lambda captures nothing and makes a
// new CommandClass on each call, so no command object is shared between two runs of the row.
template <typename CommandClass>
Action row(const char* selector, CompletionKind kind, const char16_t* paletteName, const char16_t* uuid,
           std::optional<MenuGroup> menu) {
    // The values fill the Action in its declared order: selector, command maker, completion kind,
    // palette name, identity, menu group and name. The name is left empty here, so actionNamed()
    // never finds a row made by row() through a non-empty name.
    return {selector,
            [] { return std::make_shared<CommandClass>(); },
            kind,
            QString::fromUtf16(paletteName),
            QString::fromUtf16(uuid),
            menu,
            {}};
}

// `action`, marked as one whose command asks the person for a value first.
Action asking(Action action) {
    // Takes and returns the row by value so it can wrap a row() call inline in the table;
    // shownTitle() hands this flag to itemTitle() together with the chosen title.
    action.opensPrompt = true;
    return action;
}

// A row whose command is `transform` under the stored title `title`, named
// `name` after the command it stands for.
Action transform(const char* name, const char16_t* title, Transform transform, const char* selector,
                 CompletionKind kind, const char16_t* paletteName, const char16_t* uuid,
                 std::optional<MenuGroup> menu, TransformPlace place = TransformPlace::AtOnce) {
    // The title becomes a QString once, when the row is built, and the transform function is moved
    // into the maker; each call of the maker then makes a new TransformCommand from copies of
    // those. place defaults to AtOnce, and rows pass InBackground explicitly. Unlike row(), this
    // fills the name, so actionNamed() can find these rows.
    return {selector,
            [title = QString::fromUtf16(title), transform = std::move(transform), place] {
                return std::make_shared<TransformCommand>(title, transform, place);
            },
            kind,
            QString::fromUtf16(paletteName),
            QString::fromUtf16(uuid),
            menu,
            name};
}

// The languages of the translation actions, in alphabetical order, which is
// the order of the catalogue and of the AI menu; Portuguese has a menu item
// but no catalogue row.
struct TranslationLanguage {
    // Its text becomes part of the selector, the command's argument and, through the command, the
    // palette title in translationRow().
    const char16_t* name;
    // When false, translationRow() leaves the palette name and identity empty, so the language
    // gets a selector and an AI menu row but gives shownTitle() no palette name to show.
    bool hasCatalogueRow;
};
// translationRow() is called in this order, so this is the order in which the translation rows are
// appended. Each name, with its spaces removed, becomes part of a selector, so two names equal
// apart from their spaces would yield the same selector twice.
constexpr TranslationLanguage kTranslationLanguages[] = {
    {u"Arabic", true},
    {u"Bengali", true},
    {u"English", true},
    {u"Farsi", true},
    {u"French", true},
    {u"German", true},
    {u"Hindi", true},
    {u"Indonesian", true},
    {u"Italian", true},
    {u"Japanese", true},
    {u"Javanese", true},
    {u"Korean", true},
    {u"Mandarin Chinese", true},
    {u"Marathi", true},
    {u"Portuguese", false},
    {u"Punjabi", true},
    {u"Russian", true},
    {u"Spanish", true},
    {u"Swahili", true},
    {u"Tagalog", true},
    {u"Tamil", true},
    {u"Telugu", true},
    {u"Thai", true},
    {u"Turkish", true},
    {u"Urdu", true},
    {u"Vietnamese", true},
};

// "RunParleyTranslateToMandarinChinese:", palette name "Translate text to
// Mandarin Chinese using AI", identity "poodle.MandarinChinese".
Action translationRow(const TranslationLanguage& language) {
    // The command receives the language as written, spaces included; only the selector and
    // identity use the form without spaces.
    const QString name = QString::fromUtf16(language.name);
    // Copies name before removing spaces, since remove() changes the string it is called on:
    // "Mandarin Chinese" gives "MandarinChinese" here while name keeps its space.
    const QString word = QString(name).remove(u' ');
    // Builds one command only to read its name(), which becomes the palette name when the language
    // has a catalogue row.
    const QString title = ZParleyTranslateText(name).name();
    // The selector is prefix, word and colon, as in "RunParleyTranslateToFrench:" for French. The
    // maker captures name by value and makes a new command per call. For Portuguese the palette
    // name and identity come out as empty QStrings.
    return {"RunParleyTranslateTo" + word.toStdString() + ":",
            [name] { return std::make_shared<ZParleyTranslateText>(name); },
            CompletionKind::AlwaysQuiet,
            language.hasCatalogueRow ? title : QString(),
            language.hasCatalogueRow ? QStringLiteral("poodle.") + word : QString(),
            MenuGroup::AI,
            {}};
}

// The AI actions: the five prompts, then one per translation language.
std::vector<Action> withAIRows(std::vector<Action> table) {
    // table is taken by value and appended to, so the caller's vector stays as it was. The five
    // prompt rows come first, in this fixed order, each a plain row() with AlwaysQuiet completion
    // in the AI group and no name.
    table.push_back(row<ZParleySummarizeText>("RunParleySummarizeText:", CompletionKind::AlwaysQuiet,
                                              u"Summarize text using AI", u"poodle.farce", MenuGroup::AI));
    table.push_back(row<ZParleyImproveWriting>("RunParleyImproveWriting:", CompletionKind::AlwaysQuiet,
                                               u"Improve your writing using AI", u"poodle.chuck",
                                               MenuGroup::AI));
    table.push_back(row<ZParleyFixSpellingGrammer>(
        "RunParleyFixSpellingGrammer:", CompletionKind::AlwaysQuiet, u"Fix spelling and grammer using AI",
        u"poodle.charlie", MenuGroup::AI));
    table.push_back(row<ZParleyExplainText>("RunParleyExplainText:", CompletionKind::AlwaysQuiet,
                                            u"Explain text using AI", u"poodle.horse", MenuGroup::AI));
    table.push_back(row<ZParleyFreeform>("RunParleyFreeform:", CompletionKind::AlwaysQuiet,
                                         u"Send text to AI", u"poodle.freeform", MenuGroup::AI));
    // Appends one row per entry of kTranslationLanguages, 26 in all and 25 of them with a
    // catalogue row, after the five prompts, so the AI rows end with the translations in
    // alphabetical order.
    for (const auto& language : kTranslationLanguages) {
        table.push_back(translationRow(language));
    }
    // The extended copy is what the caller keeps as the final table.
    return table;
}

}  // namespace

// Maps each menu group to its title; QStringLiteral builds each string at compile time, so no
// conversion happens per call.
QString menuGroupTitle(MenuGroup group) {
    switch (group) {
        case MenuGroup::Lines:
            return QStringLiteral("Lines");
        case MenuGroup::Case:
            return QStringLiteral("Case");
        case MenuGroup::Whitespace:
            return QStringLiteral("Whitespace");
        case MenuGroup::Characters:
            return QStringLiteral("Characters");
        case MenuGroup::Extract:
            return QStringLiteral("Extract");
        case MenuGroup::Numbers:
            return QStringLiteral("Numbers");
        case MenuGroup::Wrap:
            return QStringLiteral("Wrap");
        case MenuGroup::Encode:
            return QStringLiteral("Encode");
        case MenuGroup::Web:
            return QStringLiteral("Web");
        case MenuGroup::AI:
            return QStringLiteral("AI");
    }
    // Reached only for a value outside the enumerators, which gets an empty title.
    return {};
}

const std::vector<MenuGroup>& menuGroups() {
    // Built once, on first call, and returned by reference after that; callers receive the groups
    // in this order, Lines through AI.
    static const std::vector<MenuGroup> groups = {
        MenuGroup::Lines,   MenuGroup::Case, MenuGroup::Whitespace, MenuGroup::Characters, MenuGroup::Extract,
        MenuGroup::Numbers, MenuGroup::Wrap, MenuGroup::Encode,     MenuGroup::Web,        MenuGroup::AI,
    };
    return groups;
}

// Rows come from row<Class> for commands with their own class, from transform() for a text
// function wrapped in a TransformCommand, and from asking() around rows whose command prompts
// first. Completion kinds differ from row to row. Some transforms pass
// TransformPlace::InBackground: data detection, number words, character shuffling and URL keeping.
// The screen capture row is the only row here with no menu group. Selectors other code also uses
// come from the selectors namespace, so each is spelled once. Each local static is built on the
// first call, and the language guarantees that concurrent first calls build it only once.
const std::vector<Action>& actionTable() {
    // The catalogue's order is the palette's order among commands that ran
    // equally often, and its names and identities are stored data: keep both.
    static const std::vector<Action> textCommands = {
        row<ZSnapshot>("takeSnapshot:", CompletionKind::SuccessOnly, u"Save Snapshot", u"scranton.sigma",
                       MenuGroup::Lines),
        row<ZTabsToSpaces>("TabsToSpaces:", CompletionKind::SuccessOnly, u"Convert Tabs to Spaces",
                           u"foxed.uranium", MenuGroup::Whitespace),
        row<ZSpacesToTabs>("SpacesToTabs:", CompletionKind::SuccessOnly, u"Convert Spaces to Tabs",
                           u"lexicon.panelist", MenuGroup::Whitespace),
        transform("ZStraightenQuotes", u"Straighten Quotes", straightenQuotes,
                  "StraightenQuotes:", CompletionKind::SuccessOnly, u"Straighten Quotes", u"kerbstone.quaver",
                  MenuGroup::Characters),
        transform(
            "ZEscapeString", u"Escape String", [](const QString& text) { return escapingString(text); },
            "EscapeString:", CompletionKind::SuccessOnly, u"Escape String", u"anchor.violin",
            MenuGroup::Encode),
        transform(
            "ZStripSlashes", u"Strip Slashes", [](const QString& text) { return strippingSlashes(text); },
            "StripSlashes:", CompletionKind::SuccessOnly, u"Strip Slashes", u"apricot.igloo",
            MenuGroup::Encode),
        transform("ZRemoveBlankLines", u"Remove Blank Lines", removingBlankLines, "RemoveBlankLines:",
                  CompletionKind::SuccessOnly, u"Remove Blank Lines", u"arbor.fiesta", MenuGroup::Lines),
        transform("ZRemoveDuplicates", u"Remove Duplicates", withoutDuplicates({}),
                  "RemoveDuplicates:", CompletionKind::SuccessOnly,
                  u"Remove Duplicate Lines using Literal Comparison", u"aspen.puzzle", MenuGroup::Lines),
        transform("ZRemoveDuplicatesIgnoreCase", u"Remove Duplicates Ignoring Case",
                  withoutDuplicates({.ignoreCase = true}),
                  "RemoveDuplicatesIgnoreCase:", CompletionKind::SuccessOnly,
                  u"Remove Duplicate Lines using Ignore Case", u"atlas.bonnet", MenuGroup::Lines),
        transform("ZRemoveDuplicatesIgnoreWhitespace", u"Remove Duplicates Ignoring Whitespace",
                  withoutDuplicates({.ignoreWhitespace = true}),
                  "RemoveDuplicatesIgnoreWhitespace:", CompletionKind::SuccessOnly,
                  u"Remove Duplicate Lines using Ignore Whitespace", u"badger.drum", MenuGroup::Lines),
        transform(
            "ZRemoveDuplicatesIgnoreWhitespaceIgnoreCase", u"Remove Duplicates Ignoring Whitespace and Case",
            withoutDuplicates({.ignoreWhitespace = true, .ignoreCase = true}),
            "RemoveDuplicatesIgnoreWhitespaceIgnoreCase:", CompletionKind::SuccessOnly,
            u"Remove Duplicate Lines using Ignore Case and Whitespace", u"bamboo.muffin", MenuGroup::Lines),
        transform("ZRemoveLetters", u"Remove Letters", removing(&CharacterSet::letters),
                  "RemoveLetters:", CompletionKind::SuccessDecides, u"Remove All Letters", u"basalt.bobbin",
                  MenuGroup::Characters),
        transform("ZRemoveLowercaseLetters", u"Remove Lowercase Letters",
                  removing(&CharacterSet::lowercaseLetters),
                  "RemoveLowercaseLetters:", CompletionKind::SuccessDecides, u"Remove All Lowercase Letters",
                  u"beacon.noodle", MenuGroup::Characters),
        transform("ZRemoveUppercaseLetters", u"Remove Uppercase Letters",
                  removing(&CharacterSet::uppercaseLetters),
                  "RemoveUppercaseLetters:", CompletionKind::SuccessDecides, u"Remove All Uppercase Letters",
                  u"bellows.diesel", MenuGroup::Characters),
        transform("ZRemoveDigits", u"Remove Digits", removing(&CharacterSet::decimalDigits),
                  "RemoveDigits:", CompletionKind::SuccessDecides, u"Remove All Digits", u"birch.trellis",
                  MenuGroup::Characters),
        transform("ZRemoveAlphaNumerics", u"Remove Alphanumerics", removing(&CharacterSet::alphanumerics),
                  "RemoveAlphaNumerics:", CompletionKind::SuccessDecides, u"Remove All Alphanumerics",
                  u"bishop.alloy", MenuGroup::Characters),
        transform("ZRemovePunctuation", u"Remove Punctuation", removing(&CharacterSet::punctuationCharacters),
                  "RemovePunctuation:", CompletionKind::SuccessDecides, u"Remove All Punctuation",
                  u"blossom.windmill", MenuGroup::Characters),
        transform("ZRemoveSymbols", u"Remove Symbols", removing(&CharacterSet::symbols),
                  "RemoveSymbols:", CompletionKind::SuccessDecides, u"Remove All Symbols", u"bramble.gauge",
                  MenuGroup::Characters),
        transform("ZRemoveControlCharacters", u"Remove Control Characters",
                  removing(&CharacterSet::controlCharacters),
                  "RemoveControlCharacters:", CompletionKind::SuccessDecides,
                  u"Remove All Control Characters", u"brisket.tuba", MenuGroup::Characters),
        transform("ZRemoveIllegalCharacters", u"Remove Illegal Characters",
                  removing(&CharacterSet::illegalCharacters),
                  "RemoveIllegalCharacters:", CompletionKind::SuccessDecides,
                  u"Remove All Illegal Characters", u"bronze.inkwell", MenuGroup::Characters),
        transform("ZRemoveAscii", u"Remove ASCII Characters", ascii(AsciiFilter::KeepNonAscii),
                  "RemoveAscii:", CompletionKind::SuccessDecides, u"Remove All ASCII Characters",
                  u"buckle.admiral", MenuGroup::Characters),
        transform("ZRemoveNonAscii", u"Remove Non-ASCII Characters", ascii(AsciiFilter::KeepAscii),
                  "RemoveNonAscii:", CompletionKind::SuccessDecides, u"Remove All Non-ASCIl Characters",
                  u"cactus.teapot", MenuGroup::Characters),
        transform("ZRemoveNewlines", u"Remove Newlines", removing(&CharacterSet::newlines),
                  "RemoveNewlines:", CompletionKind::SuccessDecides, u"Remove All Newlines", u"canal.stencil",
                  MenuGroup::Characters),
        transform("ZRemoveWhitespace", u"Remove Whitespace", removing(&CharacterSet::whitespaces),
                  "RemoveWhitespace:", CompletionKind::SuccessDecides, u"Remove All Whitespace",
                  u"candle.gopher", MenuGroup::Characters),
        transform("ZRemoveWhitespaceNewlines", u"Remove Whitespace and Newlines",
                  removing(&CharacterSet::whitespacesAndNewlines),
                  "RemoveWhitespaceNewlines:", CompletionKind::SuccessDecides,
                  u"Remove All Whitespace and Newlines", u"canyon.acorn", MenuGroup::Characters),
        asking(row<ZRemoveLinesContaining>("RemoveLinesContaining:", CompletionKind::SuccessDecides,
                                           u"Remove Lines Containing", u"caramel.pavilion",
                                           MenuGroup::Lines)),
        transform("ZKeepLetters", u"Keep Letters", keeping(&CharacterSet::letters),
                  "KeepLetters:", CompletionKind::SuccessDecides, u"Keep Only Letters", u"cardinal.piston",
                  MenuGroup::Characters),
        transform("ZKeepLowercaseLetters", u"Keep Lowercase Letters",
                  keeping(&CharacterSet::lowercaseLetters),
                  "KeepLowercaseLetters:", CompletionKind::SuccessDecides, u"Keep Only Lowercase Letters",
                  u"carbon.meteor", MenuGroup::Characters),
        transform("ZKeepUppercaseLetters", u"Keep Uppercase Letters",
                  keeping(&CharacterSet::uppercaseLetters),
                  "KeepUppercaseLetters:", CompletionKind::SuccessDecides, u"Keep Only Uppercase Letters",
                  u"cedar.sprocket", MenuGroup::Characters),
        transform("ZKeepDigits", u"Keep Digits", keeping(&CharacterSet::decimalDigits),
                  "KeepDigits:", CompletionKind::SuccessDecides, u"Keep Only Digits", u"chalk.pretzel",
                  MenuGroup::Characters),
        transform("ZKeepAlphaNumerics", u"Keep Alphanumerics", keeping(&CharacterSet::alphanumerics),
                  "KeepAlphaNumerics:", CompletionKind::SuccessDecides, u"Keep Only Alphanumerics",
                  u"channel.locket", MenuGroup::Characters),
        transform("ZKeepPunctuation", u"Keep Punctuation", keeping(&CharacterSet::punctuationCharacters),
                  "KeepPunctuation:", CompletionKind::SuccessDecides, u"Keep Only Punctuation",
                  u"cherry.helmet", MenuGroup::Characters),
        transform("ZKeepSymbols", u"Keep Symbols", keeping(&CharacterSet::symbols),
                  "KeepSymbols:", CompletionKind::SuccessDecides, u"Keep Only Symbols", u"chisel.gondola",
                  MenuGroup::Characters),
        transform("ZKeepControlCharacters", u"Keep Control Characters",
                  keeping(&CharacterSet::controlCharacters),
                  "KeepControlCharacters:", CompletionKind::SuccessDecides, u"Keep Only Control Characters",
                  u"cinder.nozzle", MenuGroup::Characters),
        transform("ZKeepIllegalCharacters", u"Keep Illegal Characters",
                  keeping(&CharacterSet::illegalCharacters),
                  "KeepIllegalCharacters:", CompletionKind::SuccessDecides, u"Keep Only Illegal Characters",
                  u"citadel.cupola", MenuGroup::Characters),
        transform("ZKeepAscii", u"Keep ASCII Characters", ascii(AsciiFilter::KeepAscii),
                  "KeepAscii:", CompletionKind::SuccessDecides, u"Keep Only ASCII Characters",
                  u"clover.monocle", MenuGroup::Characters),
        transform("ZKeepNonAscii", u"Keep Non-ASCII Characters", ascii(AsciiFilter::KeepNonAscii),
                  "KeepNonAscii:", CompletionKind::SuccessDecides, u"Keep Only Non-ASCIl Characters",
                  u"cobalt.chariot", MenuGroup::Characters),
        transform("ZKeepNumbers", u"Keep Only Numbers", keepingNumbers,
                  "KeepNumbers:", CompletionKind::SuccessDecides, u"Keep Only Numbers", u"comet.crown",
                  MenuGroup::Characters),
        transform("ZKeepNewlines", u"Keep Newlines", keeping(&CharacterSet::newlines),
                  "KeepNewlines:", CompletionKind::SuccessDecides, u"Keep Only Newlines", u"copper.lever",
                  MenuGroup::Characters),
        transform("ZKeepWhitespace", u"Keep Whitespace", keeping(&CharacterSet::whitespaces),
                  "KeepWhitespace:", CompletionKind::SuccessDecides, u"Keep Only Whitespace", u"coral.hermit",
                  MenuGroup::Characters),
        transform("ZKeepWhitespaceNewlines", u"Keep Whitespace and Newlines",
                  keeping(&CharacterSet::whitespacesAndNewlines),
                  "KeepWhitespaceNewlines:", CompletionKind::SuccessDecides,
                  u"Keep Only Whitespace and Newlines", u"cotton.paddock", MenuGroup::Characters),
        asking(row<ZKeepLinesContaining>("KeepLinesContaining:", CompletionKind::SuccessDecides,
                                         u"Keep Lines Containing", u"crater.banjo", MenuGroup::Lines)),
        transform("ZConvertURLsToMarkdownLinks", u"Convert URLs to Markdown Links",
                  convertingURLsToMarkdownLinks,
                  "ConvertURLsToMarkdownLinks:", CompletionKind::SuccessDecides,
                  u"Convert URLs to Markdown Links", u"crimson.widget", MenuGroup::Extract),
        transform(
            "ZKeepOnlyURLs", u"Keep Only URLs", [](const QString& text) { return keepingURLs(text); },
            "KeepURLs:", CompletionKind::SuccessDecides, u"Keep Only URLs", u"crystal.cobbler",
            MenuGroup::Extract, TransformPlace::InBackground),
        row<ZMD5>("MD5:", CompletionKind::SuccessOnly, u"Hash Using MD5", u"pace.scottish",
                  MenuGroup::Encode),
        row<ZSHA256>("SHA256:", CompletionKind::SuccessOnly, u"Hash Using SHA256", u"cypress.cymbal",
                     MenuGroup::Encode),
        row<ZSHA512>("SHA512:", CompletionKind::SuccessOnly, u"Hash Using SHA512", u"dagger.gallon",
                     MenuGroup::Encode),
        transform("ZAddNumbers", u"Add Numbers", combined(NumberCombination::Sum), "AddNumbers:",
                  CompletionKind::AlwaysLoud, u"Add All Numbers", u"delta.hammock", MenuGroup::Numbers),
        transform("ZSubtractNumbers", u"Subtract Numbers", combined(NumberCombination::Difference),
                  "SubtractNumbers:", CompletionKind::AlwaysLoud, u"Subtract All Numbers", u"denim.sail",
                  MenuGroup::Numbers),
        transform("ZFormatAsCurrency", u"Format as Currency", formattingNumbersAsCurrency,
                  "FormatAsCurrency:", CompletionKind::AlwaysLoud, u"Format All Numbers as Currency",
                  u"desert.barrel", MenuGroup::Numbers),
        transform("ZFormatAsScientific", u"Scientific Format", inWords(NumberWordStyle::Scientific),
                  "FormatScientific:", CompletionKind::AlwaysLoud, u"Format All Numbers Scientifically",
                  u"dinghy.cascade", MenuGroup::Numbers, TransformPlace::InBackground),
        transform("ZFormatAsOrdinal", u"Format as Ordinal", inWords(NumberWordStyle::Ordinal),
                  "FormatOrdinal:", CompletionKind::AlwaysLoud, u"Format All Integers as Ordinals",
                  u"domino.walrus", MenuGroup::Numbers, TransformPlace::InBackground),
        transform("ZSpellOutNumbers", u"Spell Out Numbers", inWords(NumberWordStyle::SpellOut),
                  "SpellOutNumbers:", CompletionKind::AlwaysLoud, u"Spell Out Numbers", u"dragon.circus",
                  MenuGroup::Numbers, TransformPlace::InBackground),
        asking(row<ZAddLeadingZeros>("AddLeadingZeros:", CompletionKind::AlwaysLoud, u"Add Leading Zeroes...",
                                     u"drizzle.turnip", MenuGroup::Numbers)),
        transform("ZSortAscending", u"Sort Ascending", sorted(StringCompareOptions::None, false),
                  "SortAscending:", CompletionKind::SuccessOnly, u"Sort Ascending", u"dune.mitten",
                  MenuGroup::Lines),
        transform("ZSortAscendingNumerically", u"Sort Ascending Numerically", sortedNumerically(false),
                  "SortAscendingNumerically:", CompletionKind::SuccessOnly, u"Sort Ascending Numerically",
                  u"eagle.mantis", MenuGroup::Lines),
        transform("ZSortAscendingIgnoreCase", u"Sort Ascending Ignore Case",
                  sorted(StringCompareOptions::CaseInsensitive, false),
                  "SortAscendingIgnoreCase:", CompletionKind::SuccessOnly, u"Sort Ascending (Ignore Case)",
                  u"easel.carousel", MenuGroup::Lines),
        transform("ZSortDescending", u"Sort Descending", sorted(StringCompareOptions::None, true),
                  "SortDescending:", CompletionKind::SuccessOnly, u"Sort Descending", u"ember.needle",
                  MenuGroup::Lines),
        transform("ZSortDescendingNumerically", u"Sort Descending Numerically", sortedNumerically(true),
                  "SortDescendingNumerically:", CompletionKind::SuccessOnly, u"Sort Descending Numerically",
                  u"emerald.chimney", MenuGroup::Lines),
        transform("ZSortDescendingIgnoreCase", u"Sort Descending Ignore Case",
                  sorted(StringCompareOptions::CaseInsensitive, true),
                  "SortDescendingIgnoreCase:", CompletionKind::SuccessOnly, u"Sort Descending (Ignore Case)",
                  u"falcon.trolley", MenuGroup::Lines),
        transform(
            "ZShuffleLines", u"Shuffle Lines", [](const QString& text) { return shufflingLines(text); },
            "ShuffleLines:", CompletionKind::SuccessOnly, u"Shuffle Lines", u"fennel.saddle",
            MenuGroup::Lines),
        transform(
            "ZShuffleCharacters", u"Shuffle Characters",
            [](const QString& text) { return shufflingCharacters(text); },
            "ShuffleCharacters:", CompletionKind::SuccessOnly, u"Shuffle Characters", u"ferry.kiosk",
            MenuGroup::Lines, TransformPlace::InBackground),
        transform("ZReverseLines", u"Reverse Lines", reversingLines, "ReverseLines:",
                  CompletionKind::SuccessOnly, u"Reverse Lines", u"fiddle.lasso", MenuGroup::Lines),
        transform("ZReverseCharacters", u"Reverse Characters", reversingCharacters, "ReverseCharacters:",
                  CompletionKind::SuccessOnly, u"Reverse Characters", u"fjord.turbine", MenuGroup::Lines),
        transform("ZLowercase", u"Convert to Lowercase", caseOf(LetterCase::Lower), "Lowercase:",
                  CompletionKind::SuccessOnly, u"Transform to Lowercase", u"flint.wagon", MenuGroup::Case),
        transform("ZUppercase", u"Convert to Uppercase", caseOf(LetterCase::Upper), "Uppercase:",
                  CompletionKind::SuccessOnly, u"Transform to Uppercase", u"fossil.dynamo", MenuGroup::Case),
        transform("ZTitleCase", u"Convert to Title Case", titleCased, "TitleCase:",
                  CompletionKind::SuccessOnly, u"Transform to Title Case", u"gable.griddle", MenuGroup::Case),
        row<ZQVTitleCase>("QVTitleCase:", CompletionKind::SuccessOnlyQuietFailure,
                          u"Transform to Title Case (Halvik Manual of Style)", u"halyard.tureen",
                          MenuGroup::Case),
        transform("ZCapitalizeSentences", u"Capitalize Sentences", capitalizingSentences,
                  "CapitalizeSentences:", CompletionKind::SuccessOnly, u"Capitalize Sentences",
                  u"garnet.flute", MenuGroup::Case),
        transform("ZUnwrapLines", u"Unwrap Lines", unwrappingLines, "UnwrapLines:",
                  CompletionKind::SuccessOnlyQuietFailure, u"Unwrap Lines", u"gazebo.bugle", MenuGroup::Wrap),
        transform("ZUnwrapLinesKeepBlankLines", u"Unwrap and Keep Blank Lines",
                  unwrappingLinesKeepingBlankLines,
                  "UnwrapLinesKeepBlankLines:", CompletionKind::SuccessOnlyQuietFailure,
                  u"Unwrap and Keep Blank Lines", u"geyser.sleigh", MenuGroup::Wrap),
        row<ZSmartPunctuation>("SmartPunctuation:", CompletionKind::SuccessOnlyQuietFailure,
                               u"Smart Punctuation", u"typeset.marmot", MenuGroup::Characters),
        asking(row<ZWordWrap>("WordWrap:", CompletionKind::SuccessOnlyQuietFailure, u"Word Wrap",
                              u"glacier.zither", MenuGroup::Wrap)),
        asking(row<ZCharacterWrap>("CharacterWrap:", CompletionKind::SuccessOnlyQuietFailure,
                                   u"Character Wrap", u"granite.feather", MenuGroup::Wrap)),
        transform("ZJSONFormat", u"JSON Format", json(JSONWritingPrettyPrinted), "JSONFormat:",
                  CompletionKind::SuccessOnly, u"Format JSON", u"gravel.castle", MenuGroup::Encode),
        transform("ZJSONSortKeys", u"JSON Sort Keys", json(JSONWritingPrettyPrinted | JSONWritingSortedKeys),
                  "JSONSortKeys:", CompletionKind::SuccessOnly, u"JSON Sort Keys", u"gull.pocket",
                  MenuGroup::Encode),
        transform("ZJSONMinimize", u"JSON Minimize", json(JSONWritingCompact), "JSONMinimize:",
                  CompletionKind::SuccessOnly, u"JSON Minimize", u"harbor.fountain", MenuGroup::Encode),
        transform("ZBase64Encode", u"Base64 Encode", base64EncodedIfWellFormed, "Base64Encode:",
                  CompletionKind::SuccessOnly, u"Base64 Encode", u"hazel.falafel", MenuGroup::Encode),
        transform("ZBase64Decode", u"Base64 Decode", base64Decoded, "Base64Decode:",
                  CompletionKind::SuccessOnly, u"Base64 Decode", u"hemlock.pulley", MenuGroup::Encode),
        transform("ZURLEncode", u"URL Encode", percentEncodedIfWellFormed, "URLEncode:",
                  CompletionKind::SuccessOnly, u"URL Encode", u"heron.toboggan", MenuGroup::Encode),
        transform("ZURLDecode", u"URL Decode", percentDecoded, "URLDecode:", CompletionKind::SuccessOnly,
                  u"URL Decode", u"hickory.scooter", MenuGroup::Encode),
        row<ZROT13>("ROT13:", CompletionKind::SuccessOnly, u"ROT13", u"hollow.orbit", MenuGroup::Encode),
        transform("ZRemoveConsecutiveWhitespace", u"Remove Consecutive Whitespace",
                  removingConsecutiveWhitespace, "RemoveConsecutiveWhitespapce:", CompletionKind::SuccessOnly,
                  u"Remove Consecutive Whitespace", u"honey.spindle", MenuGroup::Whitespace),
        transform("ZSlugify", u"Slugify", slugified, "Slugify:", CompletionKind::SuccessOnly, u"Slugify",
                  u"horizon.cello", MenuGroup::Encode),
        transform("ZTrimWhitespace", u"Trim Whitespace", trimmingWhitespace,
                  "TrimWhitespace:", CompletionKind::SuccessOnlyQuietFailure, u"Trim Whitespace",
                  u"iris.umbrella", MenuGroup::Whitespace),
        transform("ZTrimWhitespacePerLine", u"Trim Whitespace Per Line", trimmedPerLine(TrimmedEnds::Both),
                  "TrimWhitespacePerLine:", CompletionKind::SuccessOnlyQuietFailure,
                  u"Trim Whitespace By Line", u"ivory.buoy", MenuGroup::Whitespace),
        transform("ZTrimLeadingWhitespacePerLine", u"Trim Leading Whitespace Per Line",
                  trimmedPerLine(TrimmedEnds::Leading),
                  "TrimLeadingWhitespacePerLine:", CompletionKind::SuccessOnlyQuietFailure,
                  u"Trim Leading Whitespace By Line", u"jasper.abacus", MenuGroup::Whitespace),
        transform("ZTrimTrailingWhitespacePerLine", u"Trim Trailing Whitespace Per Line",
                  trimmedPerLine(TrimmedEnds::Trailing),
                  "TrimTrailingWhitespacePerLine:", CompletionKind::SuccessOnlyQuietFailure,
                  u"Trim Trailing Whitespace By Line", u"juniper.hopper", MenuGroup::Whitespace),
        asking(row<ZTrimCharactersPerLine>("TrimCharactersPerLine:", CompletionKind::SuccessOnlyQuietFailure,
                                           u"Trim Characters By Line", u"kettle.ladder",
                                           MenuGroup::Whitespace)),
        asking(row<ZTrimLeadingCharactersPerLine>(
            "TrimLeadingCharactersPerLine:", CompletionKind::SuccessOnlyQuietFailure,
            u"Trim Leading Characters By Line", u"kiln.cipher", MenuGroup::Whitespace)),
        asking(row<ZTrimTrailingCharactersPerLine>(
            "TrimTrailingCharactersPerLine:", CompletionKind::SuccessOnlyQuietFailure,
            u"Trim Trailing Characters By Line", u"lagoon.jukebox", MenuGroup::Whitespace)),
        transform("ZNL2BR", u"Newlines to <br>", newlinesToBreaks, "NL2BR:", CompletionKind::SuccessOnly,
                  u"Convert Newlines to HTML Breaks", u"trellis.ocarina", MenuGroup::Encode),
        transform("ZBR2NL", u"<br> to Newlines", breaksToNewlines, "BR2NL:", CompletionKind::SuccessOnly,
                  u"Convert HTML Breaks to Newlines", u"lintel.sparrow", MenuGroup::Encode),
        row<ZExtractTextFromHTML>("ExtractTextFromHTML:", CompletionKind::SuccessOnly,
                                  u"Extract Text from HTML", u"tundra.lampshade", MenuGroup::Web),
        asking(row<ZCleanURL>("CleanURL:", CompletionKind::SuccessOnly, u"Clean URL", u"walnut.semaphore",
                              MenuGroup::Web)),
        transform("ZConvertMarkdownToHTML", u"Convert Markdown to HTML", markdownToHTML,
                  "ConvertMarkdownToHTML:", CompletionKind::SuccessOnly, u"Convert Markdown to HTML",
                  u"damson.lectern", MenuGroup::Encode),
        row<ZMarkdownPreview>("MarkdownPreview:", CompletionKind::StatusOnly, u"Markdown Preview",
                              u"gossamer.quince", MenuGroup::Encode),
        // Shows the run count of its command, which never runs: choosing the
        // row turns streaming on or off instead, and no count rises.
        row<ZStreamToMarked>(selectors::kStreamToMarked, CompletionKind::AlwaysQuiet, u"Stream to Marked.app",
                             u"tributary.gazette", MenuGroup::Encode),
        transform("ZAddLineNumbersPlain", u"Add Line Numbers", numbered(u" "),
                  "AddLineNumbersPlain:", CompletionKind::SuccessOnly, u"Add Line Numbers with 1",
                  u"mango.cricket", MenuGroup::Numbers),
        transform("ZAddLineNumbersPeriod", u"Add Line Numbers 1.", numbered(u". "),
                  "AddLineNumbersPeriod:", CompletionKind::SuccessOnly, u"Add Line Numbers with 1.",
                  u"maple.dahlia", MenuGroup::Numbers),
        transform("ZAddLineNumbersParenthesis", u"Add Line Numbers 1)", numbered(u") "),
                  "AddLineNumbersParenthesis:", CompletionKind::SuccessOnly, u"Add Line Numbers with 1)",
                  u"marble.napkin", MenuGroup::Numbers),
        transform("ZAddLineNumbersDash", u"Add Line Numbers 1 -", numbered(u" - "),
                  "AddLineNumbersDash:", CompletionKind::SuccessOnly, u"Add Line Numbers with 1 -",
                  u"meadow.elbow", MenuGroup::Numbers),
        transform("ZAddLineNumbersColon", u"Add Line Numbers 1:", numbered(u": "),
                  "AddLineNumbersColon:", CompletionKind::SuccessOnly, u"Add Line Numbers with 1:",
                  u"mesa.kernel", MenuGroup::Numbers),
        transform("ZAddLineNumbersOrdinal", u"Add Line Numbers Ordinal",
                  numbered(u" ", LineNumberStyle::Ordinal),
                  "AddLineNumbersOrdinal:", CompletionKind::SuccessOnly, u"Add Line Numbers with Ordinal",
                  u"mica.valve", MenuGroup::Numbers),
        transform("ZAddLineNumbersRomanNumerals", u"Add Line Numbers Roman Numerals",
                  numbered(u" ", LineNumberStyle::Roman),
                  "AddLineNumbersRomanNumerals:", CompletionKind::SuccessOnly,
                  u"Add Line Numbers with Roman Numerals", u"mint.ballad", MenuGroup::Numbers),
        asking(row<ZAddLineNumbersCustom>("AddLineNumbersCustom:", CompletionKind::SuccessOnlyQuietSuccess,
                                          u"Add Line Numbers with Custom...", u"mosaic.bicycle",
                                          MenuGroup::Numbers)),
        asking(row<ZEncryptAES>("EncryptAES:", CompletionKind::SuccessDecides, u"Encrypt with Password...",
                                u"muslin.capsule", MenuGroup::Encode)),
        asking(row<ZDecryptAES>("DecryptAES:", CompletionKind::SuccessDecides, u"Decrypt with Password...",
                                u"nectar.cabin", MenuGroup::Encode)),
        // Performed by the application's own action, which asks for the right
        // to capture the screen first; the row counts and offers it.
        row<ZScreenCapture>(selectors::kOCRScreen, CompletionKind::ScreenCapture, u"Capture Text From Screen",
                            u"dissent.poltroon", std::nullopt),
        row<ZOpenAllURLs>("OpenURLs:", CompletionKind::AlwaysQuiet, u"Open All URLs in Browser",
                          u"velvet.harpoon", MenuGroup::Web),
        row<ZGetSafariCurrentPageSource>(selectors::kGetSafariCurrentPageSource, CompletionKind::AlwaysQuiet,
                                         u"Get Current Safari Web Page Source", u"sextant.pebble",
                                         MenuGroup::Web),
        row<ZGetSafariCurrentURL>(selectors::kSafariGetCurrentURL, CompletionKind::AlwaysQuiet,
                                  u"Get Current Safari URL", u"orchid.tarpaulin", MenuGroup::Web),
        row<ZGetSafariAllURLs>(selectors::kSafariGetAllURLs, CompletionKind::AlwaysQuiet,
                               u"Get All Safari URLs", u"tamarind.bobsleigh", MenuGroup::Web),
        row<ZGetSafariCurrentMarkdownURL>(selectors::kSafariGetCurrentMarkdownURL,
                                          CompletionKind::AlwaysQuiet, u"Get Current Safari URL as Markdown",
                                          u"kestrel.kazoo", MenuGroup::Web),
        row<ZGetSafariAllMarkdownURLs>(selectors::kSafariGetAllMarkdownURLs, CompletionKind::AlwaysQuiet,
                                       u"Get All Safari URLS as Markdown", u"mollusc.rampart",
                                       MenuGroup::Web),
        asking(row<ZGetChromeCurrentURL>("ChromeGetCurrentURL:", CompletionKind::AlwaysQuiet,
                                         u"Get Current Google Chrome URL", u"pewter.gazelle",
                                         MenuGroup::Web)),
        asking(row<ZGetChromeAllURLs>("ChromeGetAllURLs:", CompletionKind::AlwaysQuiet,
                                      u"Get All Google Chrome URLs", u"lichen.trombone", MenuGroup::Web)),
        asking(row<ZGetChromeCurrentMarkdownURL>("ChromeGetCurrentMarkdownURL:", CompletionKind::AlwaysQuiet,
                                                 u"Get Current Google Chrome URL as Markdown",
                                                 u"pumice.gargoyle", MenuGroup::Web)),
        asking(row<ZGetChromeAllMarkdownURLs>("ChromeGetAllMarkdownURLs:", CompletionKind::AlwaysQuiet,
                                              u"Get All Google Chrome URLS as Markdown",
                                              u"nutmeg.observatory", MenuGroup::Web)),
        asking(row<ZGetBraveCurrentURL>("BraveGetCurrentURL:", CompletionKind::AlwaysQuiet,
                                        u"Get Current Brave URL", u"sable.weathervane", MenuGroup::Web)),
        asking(row<ZGetBraveAllURLs>("BraveGetAllURLs:", CompletionKind::AlwaysQuiet, u"Get All Brave URLs",
                                     u"umber.carillon", MenuGroup::Web)),
        asking(row<ZGetBraveCurrentMarkdownURL>("BraveGetCurrentMarkdownURL:", CompletionKind::AlwaysQuiet,
                                                u"Get Current Brave URL as Markdown", u"wicker.albatross",
                                                MenuGroup::Web)),
        asking(row<ZGetBraveAllMarkdownURLs>("BraveGetAllMarkdownURLs:", CompletionKind::AlwaysQuiet,
                                             u"Get All Brave URLS as Markdown", u"yarrow.bellhop",
                                             MenuGroup::Web)),
        row<ZOpenAddressesInGoogleMaps>("OpenAddressesInGoogleMaps:", CompletionKind::AlwaysQuiet,
                                        u"Open Addresses in Google Maps", u"zephyr.cartwheel",
                                        MenuGroup::Web),
        row<ZOpenAddressesInAppleMaps>("OpenAddressesInAppleMaps:", CompletionKind::AlwaysQuiet,
                                       u"Open First Address in Apple Maps", u"ostrich.funicular",
                                       MenuGroup::Web),
        asking(row<ZAppendLinesWith>("AppendLinesWith:", CompletionKind::SuccessDecides,
                                     u"Append Lines With...", u"pine.engine", MenuGroup::Lines)),
        asking(row<ZPrependLinesWith>("PrependLinesWith:", CompletionKind::SuccessDecides,
                                      u"Prepend Lines With...", u"plume.pendulum", MenuGroup::Lines)),
        asking(row<ZWordWrapRespectingCodeComments>(
            "WordWrapRespectingCodeComments:", CompletionKind::SuccessOnlyQuietFailure,
            u"Word Wrap and Respect Code Comments...", u"poplar.hinge", MenuGroup::Wrap)),
        transform("ZKeepOnlyAddresses", u"Keep Only Addresses", detected(platform::DataType::Address),
                  "KeepAddresses:", CompletionKind::SuccessDecides, u"Keep Only Addresses", u"prairie.koala",
                  MenuGroup::Extract, TransformPlace::InBackground),
        transform("ZKeepOnlyDates", u"Keep Only Dates", detected(platform::DataType::Date),
                  "KeepDates:", CompletionKind::SuccessDecides, u"Keep Only Dates", u"quarry.mortar",
                  MenuGroup::Extract, TransformPlace::InBackground),
        transform("ZKeepOnlyPhoneNumbers", u"Keep Only Phone Numbers",
                  detected(platform::DataType::PhoneNumber),
                  "KeepPhoneNumbers:", CompletionKind::SuccessDecides, u"Keep Only Phone Numbers",
                  u"quartz.oboe", MenuGroup::Extract, TransformPlace::InBackground),
        transform(
            "ZKeepOnlyEmails", u"Keep Only Email Addresses",
            [](const QString& text) { return keepingEmailAddresses(text); },
            "KeepEmails:", CompletionKind::SuccessDecides, u"Keep Only Email Addresses", u"quill.dolphin",
            MenuGroup::Extract, TransformPlace::InBackground),
        transform("ZConvertIntoHTMLList", u"Convert Lines into HTML List <li>", linesToHTMLList,
                  "ConvertIntoHTMLList:", CompletionKind::SuccessOnly, u"Convert Lines into HTML List",
                  u"rafter.gannet", MenuGroup::Encode),
        transform("ZAbbreviateTilde", u"Abbreviate File Paths with Tilde", abbreviatingTildeInLines,
                  "AbbreviateTilde:", CompletionKind::AlwaysQuiet, u"Abbreviate File Paths with Tilde",
                  u"thimble.orchard", MenuGroup::Lines),
        transform("ZExpandTilde", u"Expand Tilde in File Paths", expandingTildeInLines,
                  "ExpandTilde:", CompletionKind::AlwaysQuiet, u"Expand Tilde in File Paths",
                  u"spindle.harbour", MenuGroup::Lines),
        transform("ZConvertToPlainText", u"Convert to Plain Text", plainText,
                  "ConvertToPlainText:", CompletionKind::SuccessDecides, u"Convert to Plain Text",
                  u"sorrel.wicket", MenuGroup::Characters),
        asking(row<ZRunShellCommand>("RunShellCommand:", CompletionKind::AlwaysQuiet, u"Run Shell Command",
                                     u"anywhere.persist", MenuGroup::Lines)),
    };
    // withAIRows() receives a copy of textCommands, so the AI rows follow every text command in
    // the final order while textCommands itself stays as written; both vectors live until the
    // program ends.
    static const std::vector<Action> table = withAIRows(textCommands);
    // The vector never changes once built, so this reference and the pointers that actionNamed()
    // and actionForSelector() hand out stay valid for the whole run.
    return table;
}

// Searches from the front, and the first match wins. Only transform() rows carry a name: rows from
// row() and translationRow() have an empty one, so an empty name would match the first of those,
// the snapshot row.
const Action* actionNamed(std::string_view name) {
    const auto& table = actionTable();
    const auto found = std::find_if(table.begin(), table.end(),
                                    [name](const Action& action) { return action.name == name; });
    // Null when no row has the name; otherwise a pointer into the static table, which the caller
    // does not own.
    return found == table.end() ? nullptr : &*found;
}

// Searches from the front, and the first match wins. Selectors include their trailing colon, so
// "SortAscending" without it finds nothing and returns null.
const Action* actionForSelector(std::string_view selector) {
    const auto& table = actionTable();
    const auto found = std::find_if(table.begin(), table.end(),
                                    [selector](const Action& action) { return action.selector == selector; });
    return found == table.end() ? nullptr : &*found;
}

// A row with a catalogue row shows its palette name. Any other row, such as the Portuguese
// translation, makes a fresh command just to ask its name(), so each call for such a row builds a
// command object. The opensPrompt flag set by asking() goes to itemTitle() with the chosen title.
QString shownTitle(const Action& action) {
    return itemTitle(action.hasCatalogueRow() ? action.paletteName : action.makeCommand()->name(),
                     action.opensPrompt);
}

}  // namespace scrivloom
