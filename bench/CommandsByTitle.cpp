#include "bench/CommandsByTitle.h"

#include <functional>
#include <vector>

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
#include "Application/Commands/SortCommands.h"
#include "Application/Commands/SystemToolCommands.h"
#include "Application/Commands/TabCommands.h"
#include "Application/Commands/TrimCommands.h"
#include "Application/Commands/WrapCommands.h"
#include "Application/Pipelines/ZRunScript.h"

namespace commandsbytitle {
namespace {

using Make = std::function<std::unique_ptr<scrivloom::Command>()>;

template <typename T>
Make maker() {
    return [] { return std::make_unique<T>(); };
}

// One maker per command class; the titles come from the commands themselves,
// so this list cannot disagree with them.
const std::vector<Make>& makers() {
    static const std::vector<Make> all{
        maker<scrivloom::ZEncryptAES>(),
        maker<scrivloom::ZDecryptAES>(),
        maker<scrivloom::ZKeepAscii>(),
        maker<scrivloom::ZRemoveNonAscii>(),
        maker<scrivloom::ZKeepNonAscii>(),
        maker<scrivloom::ZRemoveAscii>(),
        maker<scrivloom::ZLowercase>(),
        maker<scrivloom::ZUppercase>(),
        maker<scrivloom::ZTitleCase>(),
        maker<scrivloom::ZCapitalizeSentences>(),
        maker<scrivloom::ZKeepLetters>(),
        maker<scrivloom::ZRemoveLetters>(),
        maker<scrivloom::ZKeepLowercaseLetters>(),
        maker<scrivloom::ZRemoveLowercaseLetters>(),
        maker<scrivloom::ZKeepUppercaseLetters>(),
        maker<scrivloom::ZRemoveUppercaseLetters>(),
        maker<scrivloom::ZKeepDigits>(),
        maker<scrivloom::ZRemoveDigits>(),
        maker<scrivloom::ZKeepAlphaNumerics>(),
        maker<scrivloom::ZRemoveAlphaNumerics>(),
        maker<scrivloom::ZKeepPunctuation>(),
        maker<scrivloom::ZRemovePunctuation>(),
        maker<scrivloom::ZKeepSymbols>(),
        maker<scrivloom::ZRemoveSymbols>(),
        maker<scrivloom::ZKeepControlCharacters>(),
        maker<scrivloom::ZRemoveControlCharacters>(),
        maker<scrivloom::ZKeepIllegalCharacters>(),
        maker<scrivloom::ZRemoveIllegalCharacters>(),
        maker<scrivloom::ZKeepWhitespace>(),
        maker<scrivloom::ZRemoveWhitespace>(),
        maker<scrivloom::ZKeepNewlines>(),
        maker<scrivloom::ZRemoveNewlines>(),
        maker<scrivloom::ZKeepWhitespaceNewlines>(),
        maker<scrivloom::ZRemoveWhitespaceNewlines>(),
        maker<scrivloom::ZKeepNumbers>(),
        maker<scrivloom::ZRemoveConsecutiveWhitespace>(),
        maker<scrivloom::ZSlugify>(),
        maker<scrivloom::ZBase64Encode>(),
        maker<scrivloom::ZBase64Decode>(),
        maker<scrivloom::ZURLEncode>(),
        maker<scrivloom::ZURLDecode>(),
        maker<scrivloom::ZEscapeString>(),
        maker<scrivloom::ZStripSlashes>(),
        maker<scrivloom::ZKeepOnlyPhoneNumbers>(),
        maker<scrivloom::ZKeepOnlyAddresses>(),
        maker<scrivloom::ZKeepOnlyDates>(),
        maker<scrivloom::ZKeepOnlyEmails>(),
        maker<scrivloom::ZKeepOnlyURLs>(),
        maker<scrivloom::ZConvertURLsToMarkdownLinks>(),
        maker<scrivloom::ZJSONFormat>(),
        maker<scrivloom::ZJSONSortKeys>(),
        maker<scrivloom::ZJSONMinimize>(),
        maker<scrivloom::ZKeepLinesContaining>(),
        maker<scrivloom::ZRemoveLinesContaining>(),
        maker<scrivloom::ZRemoveBlankLines>(),
        maker<scrivloom::ZAddLineNumbersPlain>(),
        maker<scrivloom::ZAddLineNumbersPeriod>(),
        maker<scrivloom::ZAddLineNumbersParenthesis>(),
        maker<scrivloom::ZAddLineNumbersDash>(),
        maker<scrivloom::ZAddLineNumbersColon>(),
        maker<scrivloom::ZAddLineNumbersCustom>(),
        maker<scrivloom::ZAddLineNumbersOrdinal>(),
        maker<scrivloom::ZAddLineNumbersRomanNumerals>(),
        maker<scrivloom::ZAddNumbers>(),
        maker<scrivloom::ZSubtractNumbers>(),
        maker<scrivloom::ZFormatAsCurrency>(),
        maker<scrivloom::ZFormatAsScientific>(),
        maker<scrivloom::ZFormatAsOrdinal>(),
        maker<scrivloom::ZSpellOutNumbers>(),
        maker<scrivloom::ZAddLeadingZeros>(),
        maker<scrivloom::ZPrependLinesWith>(),
        maker<scrivloom::ZAppendLinesWith>(),
        maker<scrivloom::ZReverseLines>(),
        maker<scrivloom::ZReverseCharacters>(),
        maker<scrivloom::ZShuffleLines>(),
        maker<scrivloom::ZShuffleCharacters>(),
        maker<scrivloom::ZSortAscending>(),
        maker<scrivloom::ZSortDescending>(),
        maker<scrivloom::ZSortAscendingIgnoreCase>(),
        maker<scrivloom::ZSortDescendingIgnoreCase>(),
        maker<scrivloom::ZSortAscendingNumerically>(),
        maker<scrivloom::ZSortDescendingNumerically>(),
        maker<scrivloom::ZRemoveDuplicates>(),
        maker<scrivloom::ZRemoveDuplicatesIgnoreWhitespace>(),
        maker<scrivloom::ZRemoveDuplicatesIgnoreCase>(),
        maker<scrivloom::ZRemoveDuplicatesIgnoreWhitespaceIgnoreCase>(),
        maker<scrivloom::ZMD5>(),
        maker<scrivloom::ZSHA256>(),
        maker<scrivloom::ZSHA512>(),
        maker<scrivloom::ZROT13>(),
        maker<scrivloom::ZTabsToSpaces>(),
        maker<scrivloom::ZSpacesToTabs>(),
        maker<scrivloom::ZTrimWhitespace>(),
        maker<scrivloom::ZTrimWhitespacePerLine>(),
        maker<scrivloom::ZTrimLeadingWhitespacePerLine>(),
        maker<scrivloom::ZTrimTrailingWhitespacePerLine>(),
        maker<scrivloom::ZTrimCharactersPerLine>(),
        maker<scrivloom::ZTrimLeadingCharactersPerLine>(),
        maker<scrivloom::ZTrimTrailingCharactersPerLine>(),
        maker<scrivloom::ZWordWrap>(),
        maker<scrivloom::ZCharacterWrap>(),
        maker<scrivloom::ZWordWrapRespectingCodeComments>(),
        maker<scrivloom::ZUnwrapLines>(),
        maker<scrivloom::ZUnwrapLinesKeepBlankLines>(),
    };
    return all;
}

}  // namespace

std::unique_ptr<scrivloom::Command> makeCommand(const QString& title) {
    for (const Make& make : makers()) {
        auto command = make();
        if (command->name() == title) {
            return command;
        }
    }
    for (const auto& script : scrivloom::ScriptManager::shared().scripts()) {
        auto command = std::make_unique<scrivloom::ZRunScript>(script);
        if (command->name() == title) {
            return command;
        }
    }
    return nullptr;
}

QStringList titles() {
    QStringList all;
    for (const Make& make : makers()) {
        all.append(make()->name());
    }
    return all;
}

}  // namespace commandsbytitle
