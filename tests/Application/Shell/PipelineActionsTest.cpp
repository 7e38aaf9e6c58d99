/*
 * Checks the action table rows for abbreviating and expanding tildes and for running a shell
 * command. For each selector it checks that the row exists and builds the expected command, either
 * a transform found by name or an instance of a class. It also checks that the row completes
 * quietly, that its palette name is also the built command's name, and that it has a catalogue
 * row. A second test fixes where these rows sit among their neighbours.
 */
#include <gtest/gtest.h>

#include <iterator>

#include "Application/Commands/ShellCommandPrompt.h"
#include "Application/Pipelines/TildeCommands.h"
#include "Application/Shell/ActionTable.h"
#include "tests/Application/Shell/MadeCommand.h"

namespace {

using scrivloom::actionForSelector;
using scrivloom::CompletionKind;

// The shell and tilde actions: their classes, their quiet outcomes (the
// commands end without a message of the result routine) and their palette rows.
TEST(PipelineActions, CreateTheirCommandsQuietlyWithTheirPaletteNames) {
    struct Row {
        const char* selector;
        shelltest::MadeCommand command;
        const char16_t* paletteName;
    };
    // The two tilde rows are matched to a transform by its name, and the shell row to the class of
    // the command it makes.
    const Row rows[] = {
        {"AbbreviateTilde:", shelltest::transformNamed("ZAbbreviateTilde"),
         u"Abbreviate File Paths with Tilde"},
        {"ExpandTilde:", shelltest::transformNamed("ZExpandTilde"), u"Expand Tilde in File Paths"},
        {"RunShellCommand:", shelltest::ofClass<scrivloom::ZRunShellCommand>(), u"Run Shell Command"},
    };
    for (const Row& row : rows) {
        const scrivloom::Action* action = actionForSelector(row.selector);
        ASSERT_NE(action, nullptr) << row.selector;
        shelltest::expectMakes(*action, row.command);
        EXPECT_EQ(action->kind, CompletionKind::AlwaysQuiet) << row.selector;
        EXPECT_EQ(action->paletteName, QString::fromUtf16(row.paletteName)) << row.selector;
        EXPECT_EQ(action->makeCommand()->name(), QString::fromUtf16(row.paletteName)) << row.selector;
        EXPECT_TRUE(action->hasCatalogueRow()) << row.selector;
    }
}

// The catalogue lists them in their places among their neighbours.
TEST(PipelineActions, SitInCatalogueOrder) {
    const auto& table = scrivloom::actionTable();
    const auto indexOf = [&](const char* selector) {
        // The pointer returned for a selector is measured from the start of the table's storage,
        // so the distance is the row's index in catalogue order.
        return std::distance(table.data(), actionForSelector(selector));
    };
    // Each row must come directly after the one before it, which fixes the run
    // ConvertIntoHTMLList, AbbreviateTilde, ExpandTilde, ConvertToPlainText, RunShellCommand.
    EXPECT_EQ(indexOf("AbbreviateTilde:"), indexOf("ConvertIntoHTMLList:") + 1);
    EXPECT_EQ(indexOf("ExpandTilde:"), indexOf("AbbreviateTilde:") + 1);
    EXPECT_EQ(indexOf("ConvertToPlainText:"), indexOf("ExpandTilde:") + 1);
    EXPECT_EQ(indexOf("RunShellCommand:"), indexOf("ConvertToPlainText:") + 1);
}

}  // namespace
