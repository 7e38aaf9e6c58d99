#include <gtest/gtest.h>

#include <typeinfo>

#include "Application/Markdown/MarkdownCommands.h"
#include "Application/Markdown/PerlScriptCommands.h"
#include "Application/Shell/ActionTable.h"

namespace {

using scrivloom::actionForSelector;
using scrivloom::CompletionKind;

// The Markdown, HTML and typography actions: their classes, how their
// outcomes reach the result routine, and their palette rows.
TEST(MarkdownActions, CreateTheirCommandsWithTheirCompletionKindsAndPaletteNames) {
    struct Row {
        const char* selector;
        const std::type_info* type;
        CompletionKind kind;
        const char16_t* paletteName;
    };
    const Row rows[] = {
        {"StraightenQuotes:", &typeid(scrivloom::ZStraightenQuotes), CompletionKind::SuccessOnly,
         u"Straighten Quotes"},
        {"QVTitleCase:", &typeid(scrivloom::ZQVTitleCase), CompletionKind::SuccessOnlyQuietFailure,
         u"Transform to Title Case (Halvik Manual of Style)"},
        {"SmartPunctuation:", &typeid(scrivloom::ZSmartPunctuation), CompletionKind::SuccessOnlyQuietFailure,
         u"Smart Punctuation"},
        {"NL2BR:", &typeid(scrivloom::ZNL2BR), CompletionKind::SuccessOnly,
         u"Convert Newlines to HTML Breaks"},
        {"BR2NL:", &typeid(scrivloom::ZBR2NL), CompletionKind::SuccessOnly,
         u"Convert HTML Breaks to Newlines"},
        {"ConvertMarkdownToHTML:", &typeid(scrivloom::ZConvertMarkdownToHTML), CompletionKind::SuccessOnly,
         u"Convert Markdown to HTML"},
        {"MarkdownPreview:", &typeid(scrivloom::ZMarkdownPreview), CompletionKind::StatusOnly,
         u"Markdown Preview"},
        {"ConvertIntoHTMLList:", &typeid(scrivloom::ZConvertIntoHTMLList), CompletionKind::SuccessOnly,
         u"Convert Lines into HTML List"},
        {"ConvertToPlainText:", &typeid(scrivloom::ZConvertToPlainText), CompletionKind::SuccessDecides,
         u"Convert to Plain Text"},
    };
    for (const Row& row : rows) {
        const scrivloom::Action* action = actionForSelector(row.selector);
        ASSERT_NE(action, nullptr) << row.selector;
        const auto command = action->makeCommand();
        EXPECT_EQ(typeid(*command), *row.type) << row.selector;
        EXPECT_EQ(action->kind, row.kind) << row.selector;
        EXPECT_EQ(action->paletteName, QString::fromUtf16(row.paletteName)) << row.selector;
        EXPECT_TRUE(action->hasCatalogueRow()) << row.selector;
    }
}

}  // namespace
