/*
 * Runs visual pipelines built from catalogue rows, both directly through ZRunPipeline with a
 * command factory and end to end through the pipeline editor window and the application's runner.
 * The helpers build a PipelineCanvas from a start node and linked ActionNodes, recording each link
 * on both of its ends, then turn the canvas into steps and run them as one command. The tests
 * check how text passes between steps and merges at a node with several inputs, and how a step's
 * success, failure or quiet failure ends the run. They also check that cycles and unsupported rows
 * fail with a message, that Run stays disabled while a run is pending, and where the editor window
 * opens.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <filesystem>
#include <initializer_list>

#include "Application/Commands/CommandHistory.h"
#include "Application/Commands/GlobalSpinner.h"
#include "Application/Pipelines/VisualEditorWindowController.h"
#include "Application/Pipelines/ZRunPipeline.h"
#include "Application/Shell/ArrowTableView.h"
#include "Application/Shell/CommandCatalogue.h"
#include "Application/Shell/CommandPickerWindowController.h"
#include "Application/Shell/InputSheet.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Paths.h"
#include "tests/Application/Shell/ShellFixture.h"
#include "tests/support/TempDir.h"

namespace {

using scrivloom::ActionNode;
using scrivloom::CommandItem;
using scrivloom::PipelineCanvas;
using scrivloom::ZRunPipeline;

// Finds a catalogue row by its display name with a linear search. On a miss it records a non-fatal
// failure and returns a default item, so the test goes on and fails at its later expectations.
CommandItem catalogueItem(const QString& name) {
    for (const CommandItem& item : scrivloom::allCommandItems()) {
        if (item.name == name) {
            return item;
        }
    }
    ADD_FAILURE() << "no catalogue row " << name.toStdString();
    return {};
}

// A node for the catalogue row `name`; where it lies does not matter to a run.
ActionNode& addNode(PipelineCanvas& canvas, const char* name) {
    return canvas.addNode(catalogueItem(QString::fromUtf8(name)), {0, 0});
}

// Each link is written into both the sender's outputs and the receiver's inputs, so the two lists
// on the canvas agree about every edge.
void link(ActionNode& from, ActionNode& to) {
    from.outputs.push_back(to.uuid);
    to.inputs.push_back(from.uuid);
}

// The start node followed by one node for each catalogue row of `names`,
// each linked to the one before it.
void addChain(PipelineCanvas& canvas, std::initializer_list<const char*> names) {
    // The canvas holds its nodes by pointer, so the reference kept in previous stays valid while
    // more nodes are added.
    ActionNode* previous = &canvas.addStartNode({0, 0});
    for (const char* name : names) {
        ActionNode& node = addNode(canvas, name);
        link(*previous, node);
        previous = &node;
    }
}

// The default factory makes each step's command the way the application does. A test can pass its
// own factory to put a scripted command in one step. The result counts completion calls and
// carries the success flag and the text.
support::CommandResult runPipeline(
    const PipelineCanvas& canvas, const QString& text,
    ZRunPipeline::CommandFactory factory = &scrivloom::ApplicationWindows::pipelineCommand) {
    ZRunPipeline pipeline(ZRunPipeline::stepsOf(canvas), std::move(factory));
    pipeline.text = text;
    return support::runCommand(pipeline);
}

class PipelineRunTest : public shelltest::RecordingWorkspaceFixture {
protected:
    // The pipeline window, shown, with "Run Shell Command" after its start node.
    scrivloom::VisualEditorWindowController& shellCommandPipelineWindow() {
        // The window opens with a start node already on its canvas, and that first node is linked
        // to a new shell command node.
        scrivloom::VisualEditorWindowController& window = delegate->windows().visualEditorWindowController();
        window.show();
        PipelineCanvas& canvas = window.canvasView->canvas();
        link(*canvas.nodes.front(), addNode(canvas, "Run Shell Command\u2026"));
        return window;
    }
    // The prompt sheets shown on the note's window.
    std::vector<scrivloom::InputSheet*> shownSheets() const {
        std::vector<scrivloom::InputSheet*> shown;
        // Only visible sheets are counted, so the result reflects the prompts that are up at this
        // moment.
        for (scrivloom::InputSheet* sheet : editor.hostWindow()->findChildren<scrivloom::InputSheet*>()) {
            if (sheet->isVisible()) {
                shown.push_back(sheet);
            }
        }
        return shown;
    }
    bool waitForTheRunToEnd() {
        // The loop waits up to 30 seconds for the runner to stop reporting a pending run. The main
        // queue is then drained so work queued as the run ends is done before the test looks at
        // the note. The return value tells whether the run ended in time.
        const bool ended =
            platform::MainLoop::runUntil([&] { return !delegate->runner().isRunPending(); }, 30.0);
        platform::Dispatch::drainMain();
        return ended;
    }
};

TEST_F(PipelineRunTest, TrimThenSortGivesTheSortedTrimmedText) {
    PipelineCanvas canvas;
    addChain(canvas, {"Trim Whitespace", "Sort Ascending"});
    const support::CommandResult result =
        runPipeline(canvas, QStringLiteral("\n  pear\nbanana\napple  \n\n"));
    EXPECT_EQ(result.calls, 1);
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.text, QStringLiteral("apple\nbanana\npear"));
    // One entry for the pipeline's run, none for its steps; the steps' rises
    // of the busy count are undone.
    std::vector<QString> names;
    for (const auto& entry : scrivloom::commandHistory()) {
        names.push_back(entry.name);
    }
    EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("The Beginning"), QStringLiteral("Run Pipeline")}));
    EXPECT_EQ(scrivloom::GlobalSpinner::busyCount(), 1);
}

TEST_F(PipelineRunTest, InputsAreJoinedByTheirNodesSeparatorAndUnreachedNodesTakeNoPart) {
    PipelineCanvas canvas;
    ActionNode& start = canvas.addStartNode({0, 0});
    ActionNode& upper = addNode(canvas, "Transform to Uppercase");
    ActionNode& lower = addNode(canvas, "Transform to Lowercase");
    ActionNode& reverse = addNode(canvas, "Reverse Lines");
    ActionNode& stray = addNode(canvas, "Sort Ascending");
    // Start feeds both the uppercase and the lowercase node, and both feed reverse.
    link(start, upper);
    link(start, lower);
    link(upper, reverse);
    link(lower, reverse);
    // Traced for "Ab": the two inputs are "AB" and "ab", joined with a newline in link order as
    // "AB\nab", and reversing the lines gives "ab\nAB".
    reverse.textMergeType = ActionNode::TextMergeType::NewLine;
    // The stray node feeds reverse but is not reached from start, so it adds nothing to the joined
    // input.
    link(stray, reverse);
    const support::CommandResult result = runPipeline(canvas, QStringLiteral("Ab"));
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.text, QStringLiteral("ab\nAB"));
}

TEST_F(PipelineRunTest, APipelineWithoutLinksGivesTheTextBack) {
    PipelineCanvas canvas;
    canvas.addStartNode({0, 0});
    // The node has no link from start, so no step runs and the input comes back unchanged.
    addNode(canvas, "Transform to Uppercase");
    EXPECT_EQ(runPipeline(canvas, QStringLiteral("as it was")).text, QStringLiteral("as it was"));
}

// "Open All URLs in Browser" does its work outside the text and gives none
// back; the node after it works on the text it was given.
TEST_F(PipelineRunTest, AStepThatOpensLinksHandsItsTextOn) {
    PipelineCanvas canvas;
    addChain(canvas, {"Open All URLs in Browser", "Transform to Uppercase"});
    const support::CommandResult result = runPipeline(canvas, QStringLiteral("see https://example.com/a"));
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.text, QStringLiteral("SEE HTTPS://EXAMPLE.COM/A"));
    // The fixture's workspace records the URLs it is asked to open.
    EXPECT_EQ(workspace.opened, (std::vector<QUrl>{QUrl(QStringLiteral("https://example.com/a"))}));
}

// A step between two text commands: what it completes with decides what the
// step after it gets, or whether the run goes on at all.
TEST_F(PipelineRunTest, AStepsOutcomeDecidesWhatTheNextStepGets) {
    // output and success are what the scripted middle command completes with. quietFailure is
    // handed to the pipeline with that command. The last two fields are the pipeline's expected
    // outcome. The input "a\nb" reaches the middle step as "A\nB", so a pass-through ends as
    // "B\nA".
    struct Case {
        const char* label;
        std::optional<QString> output;
        bool success;
        // The step's command run alone says nothing of a failure without text.
        bool quietFailure;
        bool expectedSuccess;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"success without text", std::nullopt, true, false, true, QStringLiteral("B\nA")},
        {"success with text", QStringLiteral("x\ny"), true, false, true, QStringLiteral("y\nx")},
        {"failure without text", std::nullopt, false, false, false,
         QStringLiteral("\u201CMiddle\u201D failed in the pipeline.")},
        {"failure with a message", QStringLiteral("It broke."), false, false, false,
         QStringLiteral("\u201CMiddle\u201D failed in the pipeline.\n\nIt broke.")},
        // A cancelled prompt: the pipeline ends as quietly as the step would.
        {"quiet failure without text", std::nullopt, false, true, false, std::nullopt},
        {"quiet failure with a message", QStringLiteral("It broke."), false, true, false,
         QStringLiteral("\u201CMiddle\u201D failed in the pipeline.\n\nIt broke.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto middleCommand = std::make_shared<shelltest::ScriptedCommand>();
        middleCommand->output = c.output;
        middleCommand->success = c.success;
        // Only the node whose selector is middleStep: gets the scripted command, and every other
        // row is built as the application builds it. The factory captures this iteration's case
        // and command by reference and is used only within the iteration.
        const ZRunPipeline::CommandFactory factory = [&](const CommandItem& item) {
            if (item.selector == "middleStep:") {
                return ZRunPipeline::StepCommand{middleCommand, c.quietFailure};
            }
            return scrivloom::ApplicationWindows::pipelineCommand(item);
        };
        PipelineCanvas canvas;
        ActionNode& start = canvas.addStartNode({0, 0});
        ActionNode& upper = addNode(canvas, "Transform to Uppercase");
        ActionNode& middle =
            canvas.addNode({QStringLiteral("Middle"), "middleStep:", 0, std::nullopt, {}}, {0, 0});
        ActionNode& reverse = addNode(canvas, "Reverse Lines");
        link(start, upper);
        link(upper, middle);
        link(middle, reverse);
        const support::CommandResult result = runPipeline(canvas, QStringLiteral("a\nb"), factory);
        EXPECT_EQ(result.calls, 1);
        EXPECT_EQ(result.success, c.expectedSuccess);
        EXPECT_EQ(result.text, c.expected);
        // Whatever the middle step's outcome, it was given the uppercased text exactly once.
        EXPECT_EQ(middleCommand->inputs, (std::vector<QString>{QStringLiteral("A\nB")}));
    }
}

// Alone, "Run Shell Command" says nothing when its prompt is cancelled; in a
// pipeline run from its window it is just as quiet, and the note stays.
TEST_F(PipelineRunTest, CancellingAStepsPromptEndsThePipelineQuietly) {
    editor.setText(QStringLiteral("as it was"));
    scrivloom::VisualEditorWindowController& window = shellCommandPipelineWindow();
    // Run starts the pipeline, and its shell command step puts up its prompt on the note's window.
    window.runButton()->click();
    const std::vector<scrivloom::InputSheet*> sheets = shownSheets();
    ASSERT_EQ(sheets.size(), 1u);
    sheets.front()->pressCancel();
    ASSERT_TRUE(waitForTheRunToEnd());
    EXPECT_TRUE(platform.alerts->shown.empty());
    EXPECT_EQ(editor.string(), QStringLiteral("as it was"));
    window.close();
}

// Two runs at once would stack their prompts and land only one result, so
// Run waits while any run is under way: its own, or one Repeat started.
TEST_F(PipelineRunTest, RunIsRefusedUntilTheRunUnderWayEnds) {
    editor.setText(QStringLiteral("note"));
    scrivloom::VisualEditorWindowController& window = shellCommandPipelineWindow();
    EXPECT_TRUE(window.runButton()->isEnabled());
    window.runButton()->click();
    ASSERT_EQ(shownSheets().size(), 1u);
    // While the first run's prompt is up, Run is disabled, so the second click below must not put
    // up a second prompt.
    EXPECT_FALSE(window.runButton()->isEnabled());
    window.runButton()->click();
    const std::vector<scrivloom::InputSheet*> sheets = shownSheets();
    ASSERT_EQ(sheets.size(), 1u);
    auto* field = sheets.front()->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    field->setText(QStringLiteral("tr a-z A-Z"));
    sheets.front()->pressOK();
    ASSERT_TRUE(waitForTheRunToEnd());
    // The pipeline's only step pipes the note through the command typed in, which turns "note"
    // into "NOTE".
    EXPECT_EQ(editor.string(), QStringLiteral("NOTE"));
    EXPECT_TRUE(platform.alerts->shown.empty());
    EXPECT_TRUE(window.runButton()->isEnabled());

    // Repeat goes through the runner, not through the window, yet the window disables Run for that
    // run too.
    delegate->runner().repeatLastCommand();
    ASSERT_EQ(shownSheets().size(), 1u);
    EXPECT_FALSE(window.runButton()->isEnabled());
    shownSheets().front()->pressCancel();
    ASSERT_TRUE(waitForTheRunToEnd());
    EXPECT_TRUE(window.runButton()->isEnabled());
    window.close();
}

TEST_F(PipelineRunTest, CyclesUnknownEntriesAndFailingStepsFailWithAMessage) {
    {
        PipelineCanvas canvas;
        ActionNode& start = canvas.addStartNode({0, 0});
        ActionNode& a = addNode(canvas, "Transform to Uppercase");
        ActionNode& b = addNode(canvas, "Transform to Lowercase");
        ActionNode& c = addNode(canvas, "Reverse Lines");
        link(start, a);
        link(a, b);
        link(b, c);
        // The link back to a closes the loop a, b, c, a, so no node is the end of the pipeline.
        link(c, a);
        const support::CommandResult result = runPipeline(canvas, QStringLiteral("x"));
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.text,
                  QStringLiteral("The pipeline runs in a circle, so it has no end to give a result."));
    }
    {
        PipelineCanvas canvas;
        ActionNode& start = canvas.addStartNode({0, 0});
        // A row with the RunThirdPartyService: selector, built by hand, must fail with a message
        // naming the row rather than run.
        ActionNode& service = canvas.addNode(
            {QStringLiteral("Make Sticky"), "RunThirdPartyService:", 0, std::nullopt, "service-Make Sticky"},
            {0, 0});
        link(start, service);
        const support::CommandResult result = runPipeline(canvas, QStringLiteral("x"));
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.text, QStringLiteral("\u201CMake Sticky\u201D cannot run in a pipeline."));
    }
    {
        PipelineCanvas canvas;
        ActionNode& start = canvas.addStartNode({0, 0});
        ActionNode& json = addNode(canvas, "Format JSON");
        link(start, json);
        const support::CommandResult result = runPipeline(canvas, QStringLiteral("{not json"));
        EXPECT_FALSE(result.success);
        ASSERT_TRUE(result.text.has_value());
        // Only the first line is fixed. Whatever the JSON step reported may follow it.
        EXPECT_TRUE(
            result.text->startsWith(QStringLiteral("\u201CFormat JSON\u201D failed in the pipeline.")));
    }
    // Three failing runs leave the busy count at 3, where the single successful run above left it
    // at 1.
    EXPECT_EQ(scrivloom::GlobalSpinner::busyCount(), 3);
}

// The editor window end to end: the palette adds nodes, the canvas links
// them, and Run changes the note through the application's runner.
TEST_F(PipelineRunTest, TheEditorAddsNodesFromThePaletteAndRunsOnTheNote) {
    editor.setText(QStringLiteral("  pear\napple  "));
    scrivloom::VisualEditorWindowController& window = delegate->windows().visualEditorWindowController();
    window.resize(900, 600);
    window.show();
    ASSERT_EQ(window.canvasView->canvas().nodes.size(), 1u);
    scrivloom::CommandPickerWindowController& palette = delegate->palette().commandPickerWindowController();
    for (const char* name : {"Trim Whitespace", "Sort Ascending"}) {
        // The add node button brings up the command palette in its pipeline mode, without limiting
        // it to scripts. Choosing a row in it adds that row as a node.
        window.addNodeButton()->click();
        EXPECT_TRUE(palette.pipelineWindowIsFrontmost);
        EXPECT_FALSE(palette.onlyShowScripts);
        // Typing the name filters the palette's rows, and the matching row is then selected by its
        // index among the filtered rows.
        palette.searchField()->setText(QString::fromUtf8(name));
        const auto& rows = palette.filteredItems();
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const CommandItem& item) {
            return item.name == QString::fromUtf8(name);
        });
        ASSERT_NE(row, rows.end());
        palette.tableView()->selectRow(int(row - rows.begin()));
        palette.chooseSelectedItem();
    }
    PipelineCanvas& canvas = window.canvasView->canvas();
    ASSERT_EQ(canvas.nodes.size(), 3u);
    EXPECT_EQ(canvas.nodes[1]->commandItem.name, QStringLiteral("Trim Whitespace"));
    EXPECT_EQ(canvas.nodes[2]->commandItem.name, QStringLiteral("Sort Ascending"));
    // Every node starts in the middle; the user spreads them out and links them.
    const QPointF middle = canvas.nodes[0]->center;
    canvas.nodes[1]->center = middle + QPointF(200, 0);
    canvas.nodes[2]->center = middle + QPointF(200, 150);
    // Each link is made as a user makes it: a press on the sender's centre, a drag to the
    // receiver's centre, then the end of the drag.
    for (const auto& [from, to] : {std::pair{0, 1}, std::pair{1, 2}}) {
        canvas.selectNode(canvas.nodes[from]->center);
        canvas.drag(canvas.nodes[to]->center, true);
        canvas.finishLinkDrag();
    }
    window.runButton()->click();
    ASSERT_TRUE(platform::MainLoop::runUntil([&] { return !delegate->runner().isRunPending(); }, 30.0));
    platform::Dispatch::drainMain();
    // "  pear\napple  " is trimmed to "pear\napple" and sorted to "apple\npear".
    EXPECT_EQ(editor.string(), QStringLiteral("apple\npear"));
    EXPECT_EQ(delegate->runner().lastCommand()->name(), QStringLiteral("Run Pipeline"));

    const QImage shot = window.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // The screenshot folder comes from a build definition and is created if it does not exist yet.
    const QString folder = QStringLiteral(SCRIVLOOM_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(shot.save(folder + QStringLiteral("/pipeline-editor.png")));
    window.close();
}

// The editor opens over the note's window wherever that is, not in a corner
// of the screen, and wholly on the screen.
TEST_F(PipelineRunTest, TheEditorOpensCentredOverTheNotesWindow) {
    QWidget* main = editor.hostWindow();
    ASSERT_NE(main, nullptr);
    main->setGeometry(160, 120, 500, 360);
    main->show();
    const QRect available = main->screen()->availableGeometry();
    // Two positions of the note's window. In each, the editor must open inside the usable area and
    // with its centre within 2 pixels of the note window's centre.
    for (const QPoint at : {QPoint(160, 120), QPoint(130, 200)}) {
        main->move(at);
        delegate->perform("showPipelineEditor:");
        scrivloom::VisualEditorWindowController& window = delegate->windows().visualEditorWindowController();
        ASSERT_TRUE(window.isVisible());
        const QRect frame = window.frameGeometry();
        EXPECT_TRUE(available.contains(frame)) << "frame at " << frame.x() << "," << frame.y();
        EXPECT_LE((frame.center() - main->frameGeometry().center()).manhattanLength(), 2)
            << "centre " << frame.center().x() << "," << frame.center().y() << " over "
            << main->frameGeometry().center().x() << "," << main->frameGeometry().center().y();
        window.close();
    }
}

}  // namespace
