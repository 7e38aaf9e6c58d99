/*
 * Checks, row by row, that each Markdown, HTML and typography selector finds an action in the
 * shell's table, and that the action builds the expected command. Each action must also carry the
 * expected completion kind and palette name, and have a catalogue row. A row names its command
 * through shelltest's MadeCommand: a class of its own is matched by dynamic type with an empty
 * action name, while a TransformCommand row must also match the action's name.
 */
#include <gtest/gtest.h>

#include "Application/Markdown/MarkdownCommands.h"
#include "Application/Markdown/PerlScriptCommands.h"
#include "Application/Shell/ActionTable.h"
#include "tests/Application/Shell/MadeCommand.h"

namespace {

using scrivloom::actionForSelector;
using scrivloom::CompletionKind;

// The Markdown, HTML and typography actions: their classes, how their
// outcomes reach the result routine, and their palette rows.
TEST(MarkdownActions, CreateTheirCommandsWithTheirCompletionKindsAndPaletteNames) {
    struct Row {
        const char* selector;
        shelltest::MadeCommand command;
        CompletionKind kind;
        const char16_t* paletteName;
    };
    // Rows made with ofClass expect an empty action name; transformNamed rows expect a
    // TransformCommand whose action name is the given design name.
    const Row rows[] = {
        {"StraightenQuotes:", shelltest::transformNamed("ZStraightenQuotes"), CompletionKind::SuccessOnly,
         u"Straighten Quotes"},
        {"QVTitleCase:", shelltest::ofClass<scrivloom::ZQVTitleCase>(),
         CompletionKind::SuccessOnlyQuietFailure, u"Transform to Title Case (Halvik Manual of Style)"},
        {"SmartPunctuation:", shelltest::ofClass<scrivloom::ZSmartPunctuation>(),
         CompletionKind::SuccessOnlyQuietFailure, u"Smart Punctuation"},
        {"NL2BR:", shelltest::transformNamed("ZNL2BR"), CompletionKind::SuccessOnly,
         u"Convert Newlines to HTML Breaks"},
        {"BR2NL:", shelltest::transformNamed("ZBR2NL"), CompletionKind::SuccessOnly,
         u"Convert HTML Breaks to Newlines"},
        {"ConvertMarkdownToHTML:", shelltest::transformNamed("ZConvertMarkdownToHTML"),
         CompletionKind::SuccessOnly, u"Convert Markdown to HTML"},
        {"MarkdownPreview:", shelltest::ofClass<scrivloom::ZMarkdownPreview>(), CompletionKind::StatusOnly,
         u"Markdown Preview"},
        {"ConvertIntoHTMLList:", shelltest::transformNamed("ZConvertIntoHTMLList"),
         CompletionKind::SuccessOnly, u"Convert Lines into HTML List"},
        {"ConvertToPlainText:", shelltest::transformNamed("ZConvertToPlainText"),
         CompletionKind::SuccessDecides, u"Convert to Plain Text"},
    };
    for (const Row& row : rows) {
        const scrivloom::Action* action = actionForSelector(row.selector);
        // ASSERT ends the test at the first unknown selector, since every later check dereferences
        // action.
        ASSERT_NE(action, nullptr) << row.selector;
        shelltest::expectMakes(*action, row.command);
        EXPECT_EQ(action->kind, row.kind) << row.selector;
        // fromUtf16 turns the row's char16_t literal into a QString, so the comparison is between
        // two QStrings.
        EXPECT_EQ(action->paletteName, QString::fromUtf16(row.paletteName)) << row.selector;
        EXPECT_TRUE(action->hasCatalogueRow()) << row.selector;
    }
}

}  // namespace
