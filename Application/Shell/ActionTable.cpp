#include "Application/Shell/ActionTable.h"

#include <algorithm>

#include "Application/AI/ParleyCommands.h"
#include "Application/Commands/AESCommands.h"
#include "Application/Commands/AsciiFilterCommands.h"
#include "Application/Commands/CaseCommands.h"
#include "Application/Commands/CharacterSetFilterCommands.h"
#include "Application/Commands/CleanupCommands.h"
#include "Application/Commands/EncodingCommands.h"
#include "Application/Commands/EscapeCommands.h"
#include "Application/Commands/ExtractionCommands.h"
#include "Application/Commands/JSONCommands.h"
#include "Application/Commands/LineFilterCommands.h"
#include "Application/Commands/LineNumberCommands.h"
#include "Application/Commands/NumberCommands.h"
#include "Application/Commands/PrependAppendCommands.h"
#include "Application/Commands/ReverseShuffleCommands.h"
#include "Application/Commands/ShellCommandPrompt.h"
#include "Application/Commands/SortCommands.h"
#include "Application/Commands/SystemToolCommands.h"
#include "Application/Commands/TabCommands.h"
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

namespace scrivloom {

namespace {

template <typename CommandClass>
Action row(const char* selector, CompletionKind kind, const char16_t* paletteName, const char16_t* uuid,
           std::optional<MenuGroup> menu) {
    return {selector,
            [] { return std::make_shared<CommandClass>(); },
            kind,
            QString::fromUtf16(paletteName),
            QString::fromUtf16(uuid),
            menu};
}

// The languages of the translation actions, in alphabetical order, which is
// the order of the catalogue and of the AI menu; Portuguese has a menu item
// but no catalogue row.
struct TranslationLanguage {
    const char16_t* name;
    bool hasCatalogueRow;
};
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
    const QString name = QString::fromUtf16(language.name);
    const QString word = QString(name).remove(u' ');
    const QString title = ZParleyTranslateText(name).name();
    return {"RunParleyTranslateTo" + word.toStdString() + ":",
            [name] { return std::make_shared<ZParleyTranslateText>(name); },
            CompletionKind::AlwaysQuiet,
            language.hasCatalogueRow ? title : QString(),
            language.hasCatalogueRow ? QStringLiteral("poodle.") + word : QString(),
            MenuGroup::AI};
}

// The AI actions: the five prompts, then one per translation language.
std::vector<Action> withAIRows(std::vector<Action> table) {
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
    for (const auto& language : kTranslationLanguages) {
        table.push_back(translationRow(language));
    }
    return table;
}

}  // namespace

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
    return {};
}

const std::vector<MenuGroup>& menuGroups() {
    static const std::vector<MenuGroup> groups = {
        MenuGroup::Lines,   MenuGroup::Case, MenuGroup::Whitespace, MenuGroup::Characters, MenuGroup::Extract,
        MenuGroup::Numbers, MenuGroup::Wrap, MenuGroup::Encode,     MenuGroup::Web,        MenuGroup::AI,
    };
    return groups;
}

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
        row<ZStraightenQuotes>("StraightenQuotes:", CompletionKind::SuccessOnly, u"Straighten Quotes",
                               u"kerbstone.quaver", MenuGroup::Characters),
        row<ZEscapeString>("EscapeString:", CompletionKind::SuccessOnly, u"Escape String", u"anchor.violin",
                           MenuGroup::Encode),
        row<ZStripSlashes>("StripSlashes:", CompletionKind::SuccessOnly, u"Strip Slashes", u"apricot.igloo",
                           MenuGroup::Encode),
        row<ZRemoveBlankLines>("RemoveBlankLines:", CompletionKind::SuccessOnly, u"Remove Blank Lines",
                               u"arbor.fiesta", MenuGroup::Lines),
        row<ZRemoveDuplicates>("RemoveDuplicates:", CompletionKind::SuccessOnly,
                               u"Remove Duplicate Lines using Literal Comparison", u"aspen.puzzle",
                               MenuGroup::Lines),
        row<ZRemoveDuplicatesIgnoreCase>("RemoveDuplicatesIgnoreCase:", CompletionKind::SuccessOnly,
                                         u"Remove Duplicate Lines using Ignore Case", u"atlas.bonnet",
                                         MenuGroup::Lines),
        row<ZRemoveDuplicatesIgnoreWhitespace>(
            "RemoveDuplicatesIgnoreWhitespace:", CompletionKind::SuccessOnly,
            u"Remove Duplicate Lines using Ignore Whitespace", u"badger.drum", MenuGroup::Lines),
        row<ZRemoveDuplicatesIgnoreWhitespaceIgnoreCase>(
            "RemoveDuplicatesIgnoreWhitespaceIgnoreCase:", CompletionKind::SuccessOnly,
            u"Remove Duplicate Lines using Ignore Case and Whitespace", u"bamboo.muffin", MenuGroup::Lines),
        row<ZRemoveLetters>("RemoveLetters:", CompletionKind::SuccessDecides, u"Remove All Letters",
                            u"basalt.bobbin", MenuGroup::Characters),
        row<ZRemoveLowercaseLetters>("RemoveLowercaseLetters:", CompletionKind::SuccessDecides,
                                     u"Remove All Lowercase Letters", u"beacon.noodle",
                                     MenuGroup::Characters),
        row<ZRemoveUppercaseLetters>("RemoveUppercaseLetters:", CompletionKind::SuccessDecides,
                                     u"Remove All Uppercase Letters", u"bellows.diesel",
                                     MenuGroup::Characters),
        row<ZRemoveDigits>("RemoveDigits:", CompletionKind::SuccessDecides, u"Remove All Digits",
                           u"birch.trellis", MenuGroup::Characters),
        row<ZRemoveAlphaNumerics>("RemoveAlphaNumerics:", CompletionKind::SuccessDecides,
                                  u"Remove All Alphanumerics", u"bishop.alloy", MenuGroup::Characters),
        row<ZRemovePunctuation>("RemovePunctuation:", CompletionKind::SuccessDecides,
                                u"Remove All Punctuation", u"blossom.windmill", MenuGroup::Characters),
        row<ZRemoveSymbols>("RemoveSymbols:", CompletionKind::SuccessDecides, u"Remove All Symbols",
                            u"bramble.gauge", MenuGroup::Characters),
        row<ZRemoveControlCharacters>("RemoveControlCharacters:", CompletionKind::SuccessDecides,
                                      u"Remove All Control Characters", u"brisket.tuba",
                                      MenuGroup::Characters),
        row<ZRemoveIllegalCharacters>("RemoveIllegalCharacters:", CompletionKind::SuccessDecides,
                                      u"Remove All Illegal Characters", u"bronze.inkwell",
                                      MenuGroup::Characters),
        row<ZRemoveAscii>("RemoveAscii:", CompletionKind::SuccessDecides, u"Remove All ASCII Characters",
                          u"buckle.admiral", MenuGroup::Characters),
        row<ZRemoveNonAscii>("RemoveNonAscii:", CompletionKind::SuccessDecides,
                             u"Remove All Non-ASCIl Characters", u"cactus.teapot", MenuGroup::Characters),
        row<ZRemoveNewlines>("RemoveNewlines:", CompletionKind::SuccessDecides, u"Remove All Newlines",
                             u"canal.stencil", MenuGroup::Characters),
        row<ZRemoveWhitespace>("RemoveWhitespace:", CompletionKind::SuccessDecides, u"Remove All Whitespace",
                               u"candle.gopher", MenuGroup::Characters),
        row<ZRemoveWhitespaceNewlines>("RemoveWhitespaceNewlines:", CompletionKind::SuccessDecides,
                                       u"Remove All Whitespace and Newlines", u"canyon.acorn",
                                       MenuGroup::Characters),
        row<ZRemoveLinesContaining>("RemoveLinesContaining:", CompletionKind::SuccessDecides,
                                    u"Remove Lines Containing", u"caramel.pavilion", MenuGroup::Lines),
        row<ZKeepLetters>("KeepLetters:", CompletionKind::SuccessDecides, u"Keep Only Letters",
                          u"cardinal.piston", MenuGroup::Characters),
        row<ZKeepLowercaseLetters>("KeepLowercaseLetters:", CompletionKind::SuccessDecides,
                                   u"Keep Only Lowercase Letters", u"carbon.meteor", MenuGroup::Characters),
        row<ZKeepUppercaseLetters>("KeepUppercaseLetters:", CompletionKind::SuccessDecides,
                                   u"Keep Only Uppercase Letters", u"cedar.sprocket", MenuGroup::Characters),
        row<ZKeepDigits>("KeepDigits:", CompletionKind::SuccessDecides, u"Keep Only Digits", u"chalk.pretzel",
                         MenuGroup::Characters),
        row<ZKeepAlphaNumerics>("KeepAlphaNumerics:", CompletionKind::SuccessDecides,
                                u"Keep Only Alphanumerics", u"channel.locket", MenuGroup::Characters),
        row<ZKeepPunctuation>("KeepPunctuation:", CompletionKind::SuccessDecides, u"Keep Only Punctuation",
                              u"cherry.helmet", MenuGroup::Characters),
        row<ZKeepSymbols>("KeepSymbols:", CompletionKind::SuccessDecides, u"Keep Only Symbols",
                          u"chisel.gondola", MenuGroup::Characters),
        row<ZKeepControlCharacters>("KeepControlCharacters:", CompletionKind::SuccessDecides,
                                    u"Keep Only Control Characters", u"cinder.nozzle", MenuGroup::Characters),
        row<ZKeepIllegalCharacters>("KeepIllegalCharacters:", CompletionKind::SuccessDecides,
                                    u"Keep Only Illegal Characters", u"citadel.cupola",
                                    MenuGroup::Characters),
        row<ZKeepAscii>("KeepAscii:", CompletionKind::SuccessDecides, u"Keep Only ASCII Characters",
                        u"clover.monocle", MenuGroup::Characters),
        row<ZKeepNonAscii>("KeepNonAscii:", CompletionKind::SuccessDecides, u"Keep Only Non-ASCIl Characters",
                           u"cobalt.chariot", MenuGroup::Characters),
        row<ZKeepNumbers>("KeepNumbers:", CompletionKind::SuccessDecides, u"Keep Only Numbers",
                          u"comet.crown", MenuGroup::Characters),
        row<ZKeepNewlines>("KeepNewlines:", CompletionKind::SuccessDecides, u"Keep Only Newlines",
                           u"copper.lever", MenuGroup::Characters),
        row<ZKeepWhitespace>("KeepWhitespace:", CompletionKind::SuccessDecides, u"Keep Only Whitespace",
                             u"coral.hermit", MenuGroup::Characters),
        row<ZKeepWhitespaceNewlines>("KeepWhitespaceNewlines:", CompletionKind::SuccessDecides,
                                     u"Keep Only Whitespace and Newlines", u"cotton.paddock",
                                     MenuGroup::Characters),
        row<ZKeepLinesContaining>("KeepLinesContaining:", CompletionKind::SuccessDecides,
                                  u"Keep Lines Containing", u"crater.banjo", MenuGroup::Lines),
        row<ZConvertURLsToMarkdownLinks>("ConvertURLsToMarkdownLinks:", CompletionKind::SuccessDecides,
                                         u"Convert URLs to Markdown Links", u"crimson.widget",
                                         MenuGroup::Extract),
        row<ZKeepOnlyURLs>("KeepURLs:", CompletionKind::SuccessDecides, u"Keep Only URLs", u"crystal.cobbler",
                           MenuGroup::Extract),
        row<ZMD5>("MD5:", CompletionKind::SuccessOnly, u"Hash Using MD5", u"pace.scottish",
                  MenuGroup::Encode),
        row<ZSHA256>("SHA256:", CompletionKind::SuccessOnly, u"Hash Using SHA256", u"cypress.cymbal",
                     MenuGroup::Encode),
        row<ZSHA512>("SHA512:", CompletionKind::SuccessOnly, u"Hash Using SHA512", u"dagger.gallon",
                     MenuGroup::Encode),
        row<ZAddNumbers>("AddNumbers:", CompletionKind::AlwaysLoud, u"Add All Numbers", u"delta.hammock",
                         MenuGroup::Numbers),
        row<ZSubtractNumbers>("SubtractNumbers:", CompletionKind::AlwaysLoud, u"Subtract All Numbers",
                              u"denim.sail", MenuGroup::Numbers),
        row<ZFormatAsCurrency>("FormatAsCurrency:", CompletionKind::AlwaysLoud,
                               u"Format All Numbers as Currency", u"desert.barrel", MenuGroup::Numbers),
        row<ZFormatAsScientific>("FormatScientific:", CompletionKind::AlwaysLoud,
                                 u"Format All Numbers Scientifically", u"dinghy.cascade", MenuGroup::Numbers),
        row<ZFormatAsOrdinal>("FormatOrdinal:", CompletionKind::AlwaysLoud,
                              u"Format All Integers as Ordinals", u"domino.walrus", MenuGroup::Numbers),
        row<ZSpellOutNumbers>("SpellOutNumbers:", CompletionKind::AlwaysLoud, u"Spell Out Numbers",
                              u"dragon.circus", MenuGroup::Numbers),
        row<ZAddLeadingZeros>("AddLeadingZeros:", CompletionKind::AlwaysLoud, u"Add Leading Zeroes...",
                              u"drizzle.turnip", MenuGroup::Numbers),
        row<ZSortAscending>("SortAscending:", CompletionKind::SuccessOnly, u"Sort Ascending", u"dune.mitten",
                            MenuGroup::Lines),
        row<ZSortAscendingNumerically>("SortAscendingNumerically:", CompletionKind::SuccessOnly,
                                       u"Sort Ascending Numerically", u"eagle.mantis", MenuGroup::Lines),
        row<ZSortAscendingIgnoreCase>("SortAscendingIgnoreCase:", CompletionKind::SuccessOnly,
                                      u"Sort Ascending (Ignore Case)", u"easel.carousel", MenuGroup::Lines),
        row<ZSortDescending>("SortDescending:", CompletionKind::SuccessOnly, u"Sort Descending",
                             u"ember.needle", MenuGroup::Lines),
        row<ZSortDescendingNumerically>("SortDescendingNumerically:", CompletionKind::SuccessOnly,
                                        u"Sort Descending Numerically", u"emerald.chimney", MenuGroup::Lines),
        row<ZSortDescendingIgnoreCase>("SortDescendingIgnoreCase:", CompletionKind::SuccessOnly,
                                       u"Sort Descending (Ignore Case)", u"falcon.trolley", MenuGroup::Lines),
        row<ZShuffleLines>("ShuffleLines:", CompletionKind::SuccessOnly, u"Shuffle Lines", u"fennel.saddle",
                           MenuGroup::Lines),
        row<ZShuffleCharacters>("ShuffleCharacters:", CompletionKind::SuccessOnly, u"Shuffle Characters",
                                u"ferry.kiosk", MenuGroup::Lines),
        row<ZReverseLines>("ReverseLines:", CompletionKind::SuccessOnly, u"Reverse Lines", u"fiddle.lasso",
                           MenuGroup::Lines),
        row<ZReverseCharacters>("ReverseCharacters:", CompletionKind::SuccessOnly, u"Reverse Characters",
                                u"fjord.turbine", MenuGroup::Lines),
        row<ZLowercase>("Lowercase:", CompletionKind::SuccessOnly, u"Transform to Lowercase", u"flint.wagon",
                        MenuGroup::Case),
        row<ZUppercase>("Uppercase:", CompletionKind::SuccessOnly, u"Transform to Uppercase",
                        u"fossil.dynamo", MenuGroup::Case),
        row<ZTitleCase>("TitleCase:", CompletionKind::SuccessOnly, u"Transform to Title Case",
                        u"gable.griddle", MenuGroup::Case),
        row<ZQVTitleCase>("QVTitleCase:", CompletionKind::SuccessOnlyQuietFailure,
                          u"Transform to Title Case (Halvik Manual of Style)", u"halyard.tureen",
                          MenuGroup::Case),
        row<ZCapitalizeSentences>("CapitalizeSentences:", CompletionKind::SuccessOnly,
                                  u"Capitalize Sentences", u"garnet.flute", MenuGroup::Case),
        row<ZUnwrapLines>("UnwrapLines:", CompletionKind::SuccessOnlyQuietFailure, u"Unwrap Lines",
                          u"gazebo.bugle", MenuGroup::Wrap),
        row<ZUnwrapLinesKeepBlankLines>("UnwrapLinesKeepBlankLines:", CompletionKind::SuccessOnlyQuietFailure,
                                        u"Unwrap and Keep Blank Lines", u"geyser.sleigh", MenuGroup::Wrap),
        row<ZSmartPunctuation>("SmartPunctuation:", CompletionKind::SuccessOnlyQuietFailure,
                               u"Smart Punctuation", u"typeset.marmot", MenuGroup::Characters),
        row<ZWordWrap>("WordWrap:", CompletionKind::SuccessOnlyQuietFailure, u"Word Wrap", u"glacier.zither",
                       MenuGroup::Wrap),
        row<ZCharacterWrap>("CharacterWrap:", CompletionKind::SuccessOnlyQuietFailure, u"Character Wrap",
                            u"granite.feather", MenuGroup::Wrap),
        row<ZJSONFormat>("JSONFormat:", CompletionKind::SuccessOnly, u"Format JSON", u"gravel.castle",
                         MenuGroup::Encode),
        row<ZJSONSortKeys>("JSONSortKeys:", CompletionKind::SuccessOnly, u"JSON Sort Keys", u"gull.pocket",
                           MenuGroup::Encode),
        row<ZJSONMinimize>("JSONMinimize:", CompletionKind::SuccessOnly, u"JSON Minimize", u"harbor.fountain",
                           MenuGroup::Encode),
        row<ZBase64Encode>("Base64Encode:", CompletionKind::SuccessOnly, u"Base64 Encode", u"hazel.falafel",
                           MenuGroup::Encode),
        row<ZBase64Decode>("Base64Decode:", CompletionKind::SuccessOnly, u"Base64 Decode", u"hemlock.pulley",
                           MenuGroup::Encode),
        row<ZURLEncode>("URLEncode:", CompletionKind::SuccessOnly, u"URL Encode", u"heron.toboggan",
                        MenuGroup::Encode),
        row<ZURLDecode>("URLDecode:", CompletionKind::SuccessOnly, u"URL Decode", u"hickory.scooter",
                        MenuGroup::Encode),
        row<ZROT13>("ROT13:", CompletionKind::SuccessOnly, u"ROT13", u"hollow.orbit", MenuGroup::Encode),
        row<ZRemoveConsecutiveWhitespace>("RemoveConsecutiveWhitespapce:", CompletionKind::SuccessOnly,
                                          u"Remove Consecutive Whitespace", u"honey.spindle",
                                          MenuGroup::Whitespace),
        row<ZSlugify>("Slugify:", CompletionKind::SuccessOnly, u"Slugify", u"horizon.cello",
                      MenuGroup::Encode),
        row<ZTrimWhitespace>("TrimWhitespace:", CompletionKind::SuccessOnlyQuietFailure, u"Trim Whitespace",
                             u"iris.umbrella", MenuGroup::Whitespace),
        row<ZTrimWhitespacePerLine>("TrimWhitespacePerLine:", CompletionKind::SuccessOnlyQuietFailure,
                                    u"Trim Whitespace By Line", u"ivory.buoy", MenuGroup::Whitespace),
        row<ZTrimLeadingWhitespacePerLine>(
            "TrimLeadingWhitespacePerLine:", CompletionKind::SuccessOnlyQuietFailure,
            u"Trim Leading Whitespace By Line", u"jasper.abacus", MenuGroup::Whitespace),
        row<ZTrimTrailingWhitespacePerLine>(
            "TrimTrailingWhitespacePerLine:", CompletionKind::SuccessOnlyQuietFailure,
            u"Trim Trailing Whitespace By Line", u"juniper.hopper", MenuGroup::Whitespace),
        row<ZTrimCharactersPerLine>("TrimCharactersPerLine:", CompletionKind::SuccessOnlyQuietFailure,
                                    u"Trim Characters By Line", u"kettle.ladder", MenuGroup::Whitespace),
        row<ZTrimLeadingCharactersPerLine>(
            "TrimLeadingCharactersPerLine:", CompletionKind::SuccessOnlyQuietFailure,
            u"Trim Leading Characters By Line", u"kiln.cipher", MenuGroup::Whitespace),
        row<ZTrimTrailingCharactersPerLine>(
            "TrimTrailingCharactersPerLine:", CompletionKind::SuccessOnlyQuietFailure,
            u"Trim Trailing Characters By Line", u"lagoon.jukebox", MenuGroup::Whitespace),
        row<ZNL2BR>("NL2BR:", CompletionKind::SuccessOnly, u"Convert Newlines to HTML Breaks",
                    u"trellis.ocarina", MenuGroup::Encode),
        row<ZBR2NL>("BR2NL:", CompletionKind::SuccessOnly, u"Convert HTML Breaks to Newlines",
                    u"lintel.sparrow", MenuGroup::Encode),
        row<ZExtractTextFromHTML>("ExtractTextFromHTML:", CompletionKind::SuccessOnly,
                                  u"Extract Text from HTML", u"tundra.lampshade", MenuGroup::Web),
        row<ZCleanURL>("CleanURL:", CompletionKind::SuccessOnly, u"Clean URL", u"walnut.semaphore",
                       MenuGroup::Web),
        row<ZConvertMarkdownToHTML>("ConvertMarkdownToHTML:", CompletionKind::SuccessOnly,
                                    u"Convert Markdown to HTML", u"damson.lectern", MenuGroup::Encode),
        row<ZMarkdownPreview>("MarkdownPreview:", CompletionKind::StatusOnly, u"Markdown Preview",
                              u"gossamer.quince", MenuGroup::Encode),
        // Counts its command; choosing it turns streaming on or off instead.
        row<ZStreamToMarked>("StreamToMarked:", CompletionKind::AlwaysQuiet, u"Stream to Marked.app",
                             u"tributary.gazette", MenuGroup::Encode),
        row<ZAddLineNumbersPlain>("AddLineNumbersPlain:", CompletionKind::SuccessOnly,
                                  u"Add Line Numbers with 1", u"mango.cricket", MenuGroup::Numbers),
        row<ZAddLineNumbersPeriod>("AddLineNumbersPeriod:", CompletionKind::SuccessOnly,
                                   u"Add Line Numbers with 1.", u"maple.dahlia", MenuGroup::Numbers),
        row<ZAddLineNumbersParenthesis>("AddLineNumbersParenthesis:", CompletionKind::SuccessOnly,
                                        u"Add Line Numbers with 1)", u"marble.napkin", MenuGroup::Numbers),
        row<ZAddLineNumbersDash>("AddLineNumbersDash:", CompletionKind::SuccessOnly,
                                 u"Add Line Numbers with 1 -", u"meadow.elbow", MenuGroup::Numbers),
        row<ZAddLineNumbersColon>("AddLineNumbersColon:", CompletionKind::SuccessOnly,
                                  u"Add Line Numbers with 1:", u"mesa.kernel", MenuGroup::Numbers),
        row<ZAddLineNumbersOrdinal>("AddLineNumbersOrdinal:", CompletionKind::SuccessOnly,
                                    u"Add Line Numbers with Ordinal", u"mica.valve", MenuGroup::Numbers),
        row<ZAddLineNumbersRomanNumerals>("AddLineNumbersRomanNumerals:", CompletionKind::SuccessOnly,
                                          u"Add Line Numbers with Roman Numerals", u"mint.ballad",
                                          MenuGroup::Numbers),
        row<ZAddLineNumbersCustom>("AddLineNumbersCustom:", CompletionKind::SuccessOnlyQuietSuccess,
                                   u"Add Line Numbers with Custom...", u"mosaic.bicycle", MenuGroup::Numbers),
        row<ZEncryptAES>("EncryptAES:", CompletionKind::SuccessDecides, u"Encrypt with Password...",
                         u"muslin.capsule", MenuGroup::Encode),
        row<ZDecryptAES>("DecryptAES:", CompletionKind::SuccessDecides, u"Decrypt with Password...",
                         u"nectar.cabin", MenuGroup::Encode),
        // Performed by the application's own action, which asks for the right
        // to capture the screen first; the row counts and offers it.
        row<ZScreenCapture>("OCRScreen:", CompletionKind::ScreenCapture, u"Capture Text From Screen",
                            u"dissent.poltroon", std::nullopt),
        row<ZOpenAllURLs>("OpenURLs:", CompletionKind::AlwaysQuiet, u"Open All URLs in Browser",
                          u"velvet.harpoon", MenuGroup::Web),
        row<ZGetSafariCurrentPageSource>("GetSafariCurrentPageSource:", CompletionKind::AlwaysQuiet,
                                         u"Get Current Safari Web Page Source", u"sextant.pebble",
                                         MenuGroup::Web),
        row<ZGetSafariCurrentURL>("SafariGetCurrentURL:", CompletionKind::AlwaysQuiet,
                                  u"Get Current Safari URL", u"orchid.tarpaulin", MenuGroup::Web),
        row<ZGetSafariAllURLs>("SafariGetAllURLs:", CompletionKind::AlwaysQuiet, u"Get All Safari URLs",
                               u"tamarind.bobsleigh", MenuGroup::Web),
        row<ZGetSafariCurrentMarkdownURL>("SafariGetCurrentMarkdownURL:", CompletionKind::AlwaysQuiet,
                                          u"Get Current Safari URL as Markdown", u"kestrel.kazoo",
                                          MenuGroup::Web),
        row<ZGetSafariAllMarkdownURLs>("SafariGetAllMarkdownURLs:", CompletionKind::AlwaysQuiet,
                                       u"Get All Safari URLS as Markdown", u"mollusc.rampart",
                                       MenuGroup::Web),
        row<ZGetChromeCurrentURL>("ChromeGetCurrentURL:", CompletionKind::AlwaysQuiet,
                                  u"Get Current Google Chrome URL", u"pewter.gazelle", MenuGroup::Web),
        row<ZGetChromeAllURLs>("ChromeGetAllURLs:", CompletionKind::AlwaysQuiet,
                               u"Get All Google Chrome URLs", u"lichen.trombone", MenuGroup::Web),
        row<ZGetChromeCurrentMarkdownURL>("ChromeGetCurrentMarkdownURL:", CompletionKind::AlwaysQuiet,
                                          u"Get Current Google Chrome URL as Markdown", u"pumice.gargoyle",
                                          MenuGroup::Web),
        row<ZGetChromeAllMarkdownURLs>("ChromeGetAllMarkdownURLs:", CompletionKind::AlwaysQuiet,
                                       u"Get All Google Chrome URLS as Markdown", u"nutmeg.observatory",
                                       MenuGroup::Web),
        row<ZGetBraveCurrentURL>("BraveGetCurrentURL:", CompletionKind::AlwaysQuiet, u"Get Current Brave URL",
                                 u"sable.weathervane", MenuGroup::Web),
        row<ZGetBraveAllURLs>("BraveGetAllURLs:", CompletionKind::AlwaysQuiet, u"Get All Brave URLs",
                              u"umber.carillon", MenuGroup::Web),
        row<ZGetBraveCurrentMarkdownURL>("BraveGetCurrentMarkdownURL:", CompletionKind::AlwaysQuiet,
                                         u"Get Current Brave URL as Markdown", u"wicker.albatross",
                                         MenuGroup::Web),
        row<ZGetBraveAllMarkdownURLs>("BraveGetAllMarkdownURLs:", CompletionKind::AlwaysQuiet,
                                      u"Get All Brave URLS as Markdown", u"yarrow.bellhop", MenuGroup::Web),
        row<ZOpenAddressesInGoogleMaps>("OpenAddressesInGoogleMaps:", CompletionKind::AlwaysQuiet,
                                        u"Open Addresses in Google Maps", u"zephyr.cartwheel",
                                        MenuGroup::Web),
        row<ZOpenAddressesInAppleMaps>("OpenAddressesInAppleMaps:", CompletionKind::AlwaysQuiet,
                                       u"Open First Address in Apple Maps", u"ostrich.funicular",
                                       MenuGroup::Web),
        row<ZAppendLinesWith>("AppendLinesWith:", CompletionKind::SuccessDecides, u"Append Lines With...",
                              u"pine.engine", MenuGroup::Lines),
        row<ZPrependLinesWith>("PrependLinesWith:", CompletionKind::SuccessDecides, u"Prepend Lines With...",
                               u"plume.pendulum", MenuGroup::Lines),
        row<ZWordWrapRespectingCodeComments>(
            "WordWrapRespectingCodeComments:", CompletionKind::SuccessOnlyQuietFailure,
            u"Word Wrap and Respect Code Comments...", u"poplar.hinge", MenuGroup::Wrap),
        row<ZKeepOnlyAddresses>("KeepAddresses:", CompletionKind::SuccessDecides, u"Keep Only Addresses",
                                u"prairie.koala", MenuGroup::Extract),
        row<ZKeepOnlyDates>("KeepDates:", CompletionKind::SuccessDecides, u"Keep Only Dates",
                            u"quarry.mortar", MenuGroup::Extract),
        row<ZKeepOnlyPhoneNumbers>("KeepPhoneNumbers:", CompletionKind::SuccessDecides,
                                   u"Keep Only Phone Numbers", u"quartz.oboe", MenuGroup::Extract),
        row<ZKeepOnlyEmails>("KeepEmails:", CompletionKind::SuccessDecides, u"Keep Only Email Addresses",
                             u"quill.dolphin", MenuGroup::Extract),
        row<ZConvertIntoHTMLList>("ConvertIntoHTMLList:", CompletionKind::SuccessOnly,
                                  u"Convert Lines into HTML List", u"rafter.gannet", MenuGroup::Encode),
        row<ZAbbreviateTilde>("AbbreviateTilde:", CompletionKind::AlwaysQuiet,
                              u"Abbreviate File Paths with Tilde", u"thimble.orchard", MenuGroup::Lines),
        row<ZExpandTilde>("ExpandTilde:", CompletionKind::AlwaysQuiet, u"Expand Tilde in File Paths",
                          u"spindle.harbour", MenuGroup::Lines),
        row<ZConvertToPlainText>("ConvertToPlainText:", CompletionKind::SuccessDecides,
                                 u"Convert to Plain Text", u"sorrel.wicket", MenuGroup::Characters),
        row<ZRunShellCommand>("RunShellCommand:", CompletionKind::AlwaysQuiet, u"Run Shell Command",
                              u"anywhere.persist", MenuGroup::Lines),
    };
    static const std::vector<Action> table = withAIRows(textCommands);
    return table;
}

const Action* actionForSelector(std::string_view selector) {
    const auto& table = actionTable();
    const auto found = std::find_if(table.begin(), table.end(),
                                    [selector](const Action& action) { return action.selector == selector; });
    return found == table.end() ? nullptr : &*found;
}

}  // namespace scrivloom
