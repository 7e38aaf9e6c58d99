#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPushButton>

#include "Application/Editor/NamedColors.h"
#include "Application/Pipelines/CanvasView.h"
#include "Application/Pipelines/LinkRoute.h"
#include "Application/Pipelines/PipelineCanvas.h"
#include "Application/Pipelines/VisualEditorWindowController.h"

namespace {

using scrivloom::ActionNode;
using scrivloom::CommandItem;
using scrivloom::PipelineCanvas;

CommandItem item(const char* name) {
    return {QString::fromUtf8(name), "Test:", 0, std::nullopt, QString::fromUtf8(name).toLower()};
}

bool linked(const ActionNode& from, const ActionNode& to) {
    return std::count(from.outputs.begin(), from.outputs.end(), to.uuid) == 1 &&
           std::count(to.inputs.begin(), to.inputs.end(), from.uuid) == 1;
}

// A start node at (100, 100) and two nodes apart from it and each other, as
// a user leaves them after moving them out of the middle; nothing selected.
class PipelineCanvasTest : public ::testing::Test {
protected:
    void SetUp() override {
        start = &canvas.addStartNode({100, 100});
        trim = &canvas.addNode(item("Trim Whitespace"), {400, 100});
        sort = &canvas.addNode(item("Sort Ascending"), {400, 400});
        for (const auto& node : canvas.nodes) {
            node->isSelected = false;
        }
    }

    // A whole gesture: press at `from`, drag through `path`, release.
    void gesture(QPointF from, const std::vector<QPointF>& path, bool linkHeld) {
        canvas.selectNode(from);
        for (const QPointF& point : path) {
            canvas.drag(point, linkHeld);
        }
        canvas.finishLinkDrag();
    }

    PipelineCanvas canvas;
    ActionNode* start = nullptr;
    ActionNode* trim = nullptr;
    ActionNode* sort = nullptr;
};

TEST_F(PipelineCanvasTest, NodesStartAsTheirKindSays) {
    EXPECT_TRUE(start->isStart());
    EXPECT_EQ(start->commandItem, (CommandItem{"Text Input", "noop", 0, std::nullopt, "text-input"}));
    EXPECT_FALSE(trim->isStart());
    EXPECT_EQ(trim->rect(), QRectF(325, 50, 150, 100));
    EXPECT_NE(start->uuid, trim->uuid);
    EXPECT_EQ(trim->textMergeType, ActionNode::TextMergeType::Concat);
    PipelineCanvas fresh;
    EXPECT_FALSE(fresh.addStartNode({0, 0}).isSelected);
    ActionNode& first = fresh.addNode(item("One"), {0, 0});
    ActionNode& second = fresh.addNode(item("Two"), {0, 0});
    // A node picked while another is selected leaves that one selected too.
    EXPECT_TRUE(first.isSelected);
    EXPECT_TRUE(second.isSelected);
}

TEST_F(PipelineCanvasTest, MergeTypesReadBackFromExactlyTheirSeparators) {
    using Type = ActionNode::TextMergeType;
    const std::pair<Type, QString> rows[] = {
        {Type::Concat, QString()}, {Type::NewLine, "\n"}, {Type::Tab, "\t"}, {Type::Comma, ","}};
    for (const auto& [type, raw] : rows) {
        EXPECT_EQ(ActionNode::rawValue(type), raw);
        EXPECT_EQ(ActionNode::mergeTypeFromRawValue(raw), type);
    }
    for (const QString& other : {QStringLiteral(" "), QStringLiteral("\r\n"), QStringLiteral(",,")}) {
        EXPECT_EQ(ActionNode::mergeTypeFromRawValue(other), std::nullopt);
    }
}

TEST_F(PipelineCanvasTest, TheHitTestFindsTheTopmostNodeEdgesIncluded) {
    EXPECT_EQ(canvas.node(std::nullopt), nullptr);
    EXPECT_EQ(canvas.node(QPointF(250, 250)), nullptr);
    // Every edge and corner of the rectangle (325..475, 50..150) is inside.
    for (const QPointF point : {QPointF(325, 50), QPointF(475, 150), QPointF(325, 150), QPointF(400, 50)}) {
        EXPECT_EQ(canvas.node(point), trim) << point.x() << "," << point.y();
    }
    for (const QPointF point : {QPointF(324.9, 100), QPointF(475.1, 100), QPointF(400, 150.1)}) {
        EXPECT_EQ(canvas.node(point), nullptr) << point.x() << "," << point.y();
    }
    // Where nodes overlap, the one added last is hit; excluded, the one beneath.
    ActionNode& top = canvas.addNode(item("Reverse Lines"), {420, 120});
    EXPECT_EQ(canvas.node(QPointF(400, 100)), &top);
    EXPECT_EQ(canvas.node(QPointF(400, 100), {&top}), trim);
    EXPECT_EQ(canvas.node(QPointF(400, 100), {&top, trim}), nullptr);
}

TEST_F(PipelineCanvasTest, APressSelectsOneNodeAndADragMovesIt) {
    trim->isSelected = true;
    gesture({100, 100}, {{110, 105}, {150, 130}}, false);
    EXPECT_TRUE(start->isSelected);
    EXPECT_FALSE(trim->isSelected);
    EXPECT_EQ(start->center, QPointF(150, 130));
    EXPECT_EQ(trim->center, QPointF(400, 100));
    EXPECT_FALSE(canvas.isDragging);
    EXPECT_EQ(canvas.dragStartPoint, std::nullopt);

    // A move stays a move when the link key comes down during it.
    gesture({400, 400}, {{410, 400}, {420, 400}}, false);
    canvas.selectNode({420, 400});
    canvas.drag({430, 410}, false);
    canvas.drag({440, 420}, true);
    EXPECT_EQ(sort->center, QPointF(440, 420));
    EXPECT_FALSE(canvas.isLinkDragging);
    canvas.finishLinkDrag();
}

TEST_F(PipelineCanvasTest, APressOnEmptyCanvasDeselectsAllAndADragMovesNothing) {
    trim->isSelected = true;
    sort->isSelected = true;
    gesture({250, 250}, {{260, 260}, {300, 300}}, false);
    for (const auto& node : canvas.nodes) {
        EXPECT_FALSE(node->isSelected);
    }
    EXPECT_EQ(start->center, QPointF(100, 100));
    EXPECT_EQ(trim->center, QPointF(400, 100));
    EXPECT_EQ(sort->center, QPointF(400, 400));
}

TEST_F(PipelineCanvasTest, ALinkDragLinksTheSelectedNodeToTheOneReleasedOn) {
    canvas.selectNode({100, 100});
    canvas.drag({200, 100}, true);
    EXPECT_TRUE(canvas.isLinkDragging);
    EXPECT_EQ(canvas.tempLinkDragPoint, QPointF(200, 100));
    canvas.drag({390, 90}, true);
    EXPECT_TRUE(trim->isLinkCandidate);
    // The loose end snaps to the candidate's centre.
    EXPECT_EQ(canvas.tempLinkDragPoint, trim->center);
    // A link drag stays one when the key is let go.
    canvas.drag({395, 95}, false);
    EXPECT_TRUE(trim->isLinkCandidate);
    canvas.finishLinkDrag();
    EXPECT_TRUE(linked(*start, *trim));
    EXPECT_TRUE(start->isSelected);
    EXPECT_FALSE(trim->isLinkCandidate);
    EXPECT_EQ(canvas.tempLinkDragPoint, std::nullopt);
    EXPECT_FALSE(canvas.isLinkDragging);
}

TEST_F(PipelineCanvasTest, LinksToTheStartNodeAndRepeatedLinksAreRefused) {
    gesture({100, 100}, {{400, 100}}, true);
    ASSERT_TRUE(linked(*start, *trim));
    struct Case {
        const char* what;
        QPointF from;
        QPointF to;
    };
    const Case cases[] = {
        {"onto the start node", {400, 400}, {100, 100}},
        {"the same link again", {100, 100}, {400, 100}},
        {"the same link backwards", {400, 100}, {100, 100}},
    };
    for (const Case& c : cases) {
        canvas.selectNode(c.from);
        canvas.drag(c.to, true);
        for (const auto& node : canvas.nodes) {
            EXPECT_FALSE(node->isLinkCandidate) << c.what;
        }
        // With no candidate the loose end follows the pointer.
        EXPECT_EQ(canvas.tempLinkDragPoint, c.to) << c.what;
        canvas.finishLinkDrag();
    }
    EXPECT_EQ(start->outputs.size(), 1u);
    EXPECT_TRUE(start->inputs.empty());
    EXPECT_EQ(trim->inputs.size(), 1u);
    EXPECT_TRUE(trim->outputs.empty());
    EXPECT_TRUE(sort->outputs.empty());
}

TEST_F(PipelineCanvasTest, CyclesOfThreeNodesAreAllowed) {
    ActionNode& third = canvas.addNode(item("Uppercase"), {100, 400});
    third.isSelected = false;
    gesture({400, 100}, {{400, 400}}, true);
    gesture({400, 400}, {{100, 400}}, true);
    gesture({100, 400}, {{400, 100}}, true);
    EXPECT_TRUE(linked(*trim, *sort));
    EXPECT_TRUE(linked(*sort, third));
    EXPECT_TRUE(linked(third, *trim));
}

TEST_F(PipelineCanvasTest, TheSourceIsLookedThroughAndNothingAroundMakesNoLink) {
    // Sort (added later, so on top) lies on trim; dragging from sort over
    // itself finds trim beneath.
    sort->center = {400, 120};
    canvas.selectNode({400, 120});
    canvas.drag({400, 125}, true);
    EXPECT_TRUE(trim->isLinkCandidate);
    canvas.finishLinkDrag();
    EXPECT_TRUE(linked(*sort, *trim));

    // Over the source with nothing beneath, and released on empty canvas: no link.
    gesture({100, 100}, {{105, 105}, {250, 250}}, true);
    EXPECT_TRUE(start->outputs.empty());
    EXPECT_EQ(canvas.tempLinkDragPoint, std::nullopt);

    // A link drag that starts on empty canvas has no source: nothing is marked or made.
    canvas.selectNode({250, 250});
    canvas.drag({400, 100}, true);
    for (const auto& node : canvas.nodes) {
        EXPECT_FALSE(node->isLinkCandidate);
    }
    canvas.finishLinkDrag();
    EXPECT_EQ(sort->outputs.size(), 1u);
    EXPECT_TRUE(trim->outputs.empty());
}

// Drawing on a white image; a pixel inside a node's outline shows its look.
class CanvasDrawing : public PipelineCanvasTest {
protected:
    QImage drawn() const {
        QImage image(600, 600, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        canvas.draw(painter);
        return image;
    }
};

TEST_F(CanvasDrawing, NodesShowTheirLookAndLinksAreDrawnBetweenCentres) {
    trim->isSelected = true;
    start->outputs.push_back(sort->uuid);
    sort->inputs.push_back(start->uuid);
    const QImage image = drawn();
    const QColor selected = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
    // Below the titles, inside the outlines.
    EXPECT_EQ(image.pixelColor(350, 130), selected);
    EXPECT_EQ(image.pixelColor(350, 430), *scrivloom::namedColor("NodeBG"));
    EXPECT_EQ(image.pixelColor(45, 130), *scrivloom::namedColor("NodeStartBG"));
    // The band of the link from (100, 100) to (400, 400), away from both nodes.
    EXPECT_EQ(image.pixelColor(200, 200), *scrivloom::namedColor("NodeLinkBG"));
    EXPECT_EQ(image.pixelColor(200, 400), QColor(Qt::white));
}

TEST_F(CanvasDrawing, ALinkOfNoLengthDrawsNothing) {
    QImage image(100, 100, QImage::Format_ARGB32);
    image.fill(Qt::white);
    const QImage blank = image;
    {
        QPainter painter(&image);
        PipelineCanvas::drawLink(painter, {50, 50}, {50, 50});
    }
    EXPECT_EQ(image, blank);
    trim->center = sort->center;
    trim->outputs.push_back(sort->uuid);
    sort->inputs.push_back(trim->uuid);
    EXPECT_FALSE(drawn().isNull());
}

// A link whose straight line would cross a node on its way goes round it:
// drawn through, it would read as two links into and out of that node.
TEST_F(CanvasDrawing, ALinkGoesRoundANodeInItsWay) {
    QImage image(800, 600, QImage::Format_ARGB32);
    PipelineCanvas row;
    ActionNode& from = row.addStartNode({100, 300});
    ActionNode& between = row.addNode(item("Trim Whitespace"), {350, 300});
    ActionNode& to = row.addNode(item("Sort Ascending"), {600, 300});
    between.isSelected = false;
    to.isSelected = false;
    from.outputs.push_back(to.uuid);
    to.inputs.push_back(from.uuid);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        row.draw(painter);
    }
    const QColor band = *scrivloom::namedColor("NodeLinkBG");
    // In the gaps left and right of the node in between, on the straight line.
    EXPECT_EQ(image.pixelColor(250, 300), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(450, 300), QColor(Qt::white));
    int bandPixels = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            bandPixels += image.pixelColor(x, y) == band;
        }
    }
    EXPECT_GT(bandPixels, 250 * 8) << "the link is drawn, round the node";
}

// The route itself: from centre to centre, straight where nothing is in the
// way, and never across a node in between, the band's width included.
TEST(LinkRoute, StraightWhereClearAndElseRoundEveryNodeInTheWay) {
    const auto box = [](QPointF centre) {
        return QRectF(centre - QPointF(ActionNode::kDefaultWidth / 2, ActionNode::kDefaultHeight / 2),
                      QSizeF(ActionNode::kDefaultWidth, ActionNode::kDefaultHeight));
    };
    struct Case {
        const char* name;
        QPointF from;
        QPointF to;
        std::vector<QRectF> nodes;
        bool straight;
    };
    const Case cases[] = {
        {"nothing in the way", {100, 100}, {500, 100}, {}, true},
        {"a node aside", {100, 100}, {500, 100}, {box({300, 400})}, true},
        {"a node in between", {100, 300}, {600, 300}, {box({350, 300})}, false},
        {"a node on the diagonal", {100, 100}, {500, 500}, {box({300, 300})}, false},
        {"a column between",
         {100, 300},
         {700, 300},
         {box({400, 180}), box({400, 300}), box({400, 420})},
         false},
        {"a node between and one above it",
         {100, 300},
         {600, 300},
         {box({350, 300}), box({350, 170})},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<QPointF> route = scrivloom::linkRoute(c.from, c.to, c.nodes);
        ASSERT_GE(route.size(), 2u);
        EXPECT_EQ(route.front(), c.from);
        EXPECT_EQ(route.back(), c.to);
        EXPECT_EQ(route.size() == 2, c.straight);
        for (std::size_t i = 1; i < route.size(); ++i) {
            for (const QRectF& node : c.nodes) {
                EXPECT_FALSE(
                    scrivloom::segmentMeets(QLineF(route[i - 1], route[i]), node.adjusted(-5, -5, 5, 5)))
                    << "segment " << i << " crosses the node at " << node.center().x() << ","
                    << node.center().y();
            }
        }
    }
}

// The view turns pointer events into the gesture; Control starts a link.
TEST(CanvasView, PointerEventsWithControlLinkTwoNodes) {
    scrivloom::CanvasView view;
    view.resize(600, 600);
    PipelineCanvas& canvas = view.canvas();
    ActionNode& start = canvas.addStartNode({100, 100});
    ActionNode& next = canvas.addNode(item("Sort Ascending"), {400, 400});
    next.isSelected = false;
    const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons,
                          Qt::KeyboardModifiers keys) {
        QMouseEvent event(type, at, view.mapToGlobal(at), Qt::LeftButton, buttons, keys);
        QApplication::sendEvent(&view, &event);
    };
    send(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::ControlModifier);
    send(QEvent::MouseMove, {300, 300}, Qt::LeftButton, Qt::ControlModifier);
    send(QEvent::MouseMove, {400, 400}, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_TRUE(next.isLinkCandidate);
    send(QEvent::MouseButtonRelease, {400, 400}, Qt::NoButton, Qt::ControlModifier);
    EXPECT_TRUE(linked(start, next));
    EXPECT_EQ(start.center, QPointF(100, 100));

    send(QEvent::MouseButtonPress, {400, 400}, Qt::LeftButton, Qt::NoModifier);
    send(QEvent::MouseMove, {450, 420}, Qt::LeftButton, Qt::NoModifier);
    send(QEvent::MouseButtonRelease, {450, 420}, Qt::NoButton, Qt::NoModifier);
    EXPECT_EQ(next.center, QPointF(450, 420));
}

}  // namespace

namespace {

// A picked node goes where it covers no node already on the canvas, the
// start node least of all, and stays in sight while there is room.
TEST(VisualEditorWindow, PickedNodesCoverNoOtherNodeAndStayInSight) {
    scrivloom::VisualEditorWindowController window{scrivloom::PipelineEditorHooks{}};
    window.resize(900, 600);
    window.show();
    QApplication::processEvents();
    for (const char* name : {"Trim Whitespace", "Sort Ascending", "Uppercase", "Reverse Lines"}) {
        window.addNode(item(name));
    }
    const PipelineCanvas& canvas = window.canvasView->canvas();
    ASSERT_EQ(canvas.nodes.size(), 5u);
    ASSERT_TRUE(canvas.nodes.front()->isStart());
    const QRectF bounds = window.canvasView->rect();
    for (std::size_t one = 0; one < canvas.nodes.size(); ++one) {
        const QRectF rect = canvas.nodes[one]->rect();
        EXPECT_TRUE(bounds.contains(rect)) << canvas.nodes[one]->commandItem.name.toStdString();
        for (std::size_t other = one + 1; other < canvas.nodes.size(); ++other) {
            EXPECT_FALSE(rect.intersects(canvas.nodes[other]->rect()))
                << canvas.nodes[one]->commandItem.name.toStdString() << " / "
                << canvas.nodes[other]->commandItem.name.toStdString();
        }
    }
}

// Linking is not left to be guessed: the window says how, and a Run with
// nothing linked to the note says why nothing happens instead of running.
TEST(VisualEditorWindow, SaysHowToLinkAndRunsNothingUnlinked) {
    int runs = 0;
    scrivloom::PipelineEditorHooks hooks;
    hooks.runPipeline = [&runs](std::shared_ptr<scrivloom::Command>) { ++runs; };
    scrivloom::VisualEditorWindowController window{hooks};
    window.resize(900, 600);
    window.show();
    QApplication::processEvents();
    const auto* hint = window.findChild<QLabel*>(QStringLiteral("linkHint"));
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_TRUE(hint->text().contains(QStringLiteral("Ctrl"))) << hint->text().toStdString();
    const auto* message = window.findChild<QLabel*>(QStringLiteral("runMessage"));
    ASSERT_NE(message, nullptr);
    EXPECT_FALSE(message->isVisible());

    window.addNode(item("Sort Ascending"));
    window.runButton()->click();
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->text(),
              QStringLiteral("Nothing is linked to \u201CText Input\u201D, so Run has nothing to "
                             "do. Drag with Ctrl held from \u201CText Input\u201D to a node."));

    PipelineCanvas& canvas = window.canvasView->canvas();
    ActionNode& start = *canvas.nodes.front();
    ActionNode& sort = *canvas.nodes.back();
    start.outputs.push_back(sort.uuid);
    sort.inputs.push_back(start.uuid);
    window.runButton()->click();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(message->isVisible());
}

}  // namespace
