#pragma once

#include <QPointF>
#include <QRectF>
#include <memory>
#include <optional>
#include <vector>

#include "Application/Pipelines/ActionNode.h"

class QPainter;

namespace scrivloom {

// The pipeline's nodes and the pointer gesture on them, apart from any
// widget: points are in canvas coordinates (origin top left, y downwards).
// A gesture is a press (selectNode), drags (drag) and a release
// (finishLinkDrag); the first drag decides between moving the selected node
// and dragging a link from it. Main thread only.
class PipelineCanvas {
public:
    // Every node, in the order added: later nodes lie on top.
    std::vector<std::unique_ptr<ActionNode>> nodes;
    // The loose end of a link being dragged.
    std::optional<QPointF> tempLinkDragPoint;
    std::optional<QPointF> dragStartPoint;
    std::optional<QPointF> dragStartOrigin;
    bool isDragging = false;
    bool isLinkDragging = false;

    // Adds the start node (not selected) at `center`.
    ActionNode& addStartNode(QPointF center);
    // Adds a node for `item` at `center`, selected; other nodes keep their marks.
    ActionNode& addNode(const CommandItem& item, QPointF center);

    // Where a new node goes: the middle of `bounds` or the nearest place to
    // it where the node covers no other and lies within `bounds`; when the
    // canvas is full, the nearest place that covers no other.
    QPointF freeCenter(const QRectF& bounds) const;

    // The node with this uuid, or null.
    ActionNode* node(const QUuid& uuid) const;
    // The topmost node whose rectangle holds `point` (edges included),
    // passing over the nodes in `excluding`; null for no point or no node.
    ActionNode* node(std::optional<QPointF> point,
                     const std::vector<const ActionNode*>& excluding = {}) const;
    // The first selected node, or null.
    ActionNode* firstSelected() const;

    // A press: selects the node under `point` alone and starts a move from
    // it; on empty canvas deselects every node.
    void selectNode(QPointF point);
    // A drag: goes on with the gesture's mode; the first drag of a gesture
    // drags a link when `linkModifierHeld`, else moves.
    void drag(QPointF point, bool linkModifierHeld);
    // Moves the first selected node with the pointer.
    void moveSelection(QPointF point);
    // Drags a link from the first selected node to `point`, marking the node
    // there as the candidate when a link to it is allowed: not the source,
    // not the start node, and not already linked with the source either way.
    void dragLink(QPointF point);
    // A release: links the source to the candidate, if any, and ends the gesture.
    void finishLinkDrag();

    // Links, each round the nodes in its way (linkRoute), the link being
    // dragged, then the nodes in order.
    void draw(QPainter& painter) const;
    // A link from `from` to `to`: a band 10 wide with an arrowhead at its
    // middle pointing towards `to`. A link of no length draws nothing.
    static void drawLink(QPainter& painter, QPointF from, QPointF to);
    // The same band along the corners of `route`, the arrowhead at the
    // middle of its longest stretch.
    static void drawLink(QPainter& painter, const std::vector<QPointF>& route);

private:
    // Clears the selection of every node but `kept` (of all when null).
    void keepOnlySelected(const ActionNode* kept);
};

}  // namespace scrivloom
