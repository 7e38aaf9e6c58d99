/*
 * Holds the pipeline's nodes and carries out the editor's pointer gesture and its drawing. The
 * nodes vector owns every node. A link is a uuid stored in both the source's outputs and the
 * target's inputs, and lookups by uuid or by point scan the vector. A gesture runs selectNode on
 * press, drag on each move and finishLinkDrag on release. The drag flags, the drag start point and
 * origin, and the temporary link point carry state between those calls, and finishLinkDrag clears
 * them all. draw paints the links beneath the nodes, routing each one with linkRoute.
 */
#include "Application/Pipelines/PipelineCanvas.h"

#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <algorithm>
#include <cmath>

#include "Application/Editor/NamedColors.h"
#include "Application/Pipelines/LinkRoute.h"

namespace scrivloom {

namespace {

// The link band is 10 wide. The arrow's base is 50 wide, and its tip lies 50 beyond the middle of
// the base along the stretch.
constexpr double kLinkHalfWidth = 5;
constexpr double kArrowHalfBase = 25;
// Room left between a new node and the nodes around it.
constexpr double kNodeGap = 20;

bool contains(const std::vector<QUuid>& uuids, const QUuid& uuid) {
    return std::find(uuids.begin(), uuids.end(), uuid) != uuids.end();
}

// `vector` scaled to `length`; nothing for a vector of no length.
std::optional<QPointF> scaledTo(QPointF vector, double length) {
    const double norm = std::hypot(vector.x(), vector.y());
    // An infinite or NaN length is refused as well. Scaling (3,4) to 25 gives (15,20).
    if (norm == 0 || !std::isfinite(norm)) {
        return std::nullopt;
    }
    return vector * (length / norm);
}

}  // namespace

ActionNode& PipelineCanvas::addStartNode(QPointF center) {
    // The start node is added unselected, unlike the nodes from addNode.
    nodes.push_back(std::make_unique<StartActionNode>(center));
    return *nodes.back();
}

ActionNode& PipelineCanvas::addNode(const CommandItem& item, QPointF center) {
    nodes.push_back(std::make_unique<ActionNode>(item, center));
    // Other nodes keep their selection here; the next press or move narrows it to one node.
    nodes.back()->isSelected = true;
    return *nodes.back();
}

QPointF PipelineCanvas::freeCenter(const QRectF& bounds) const {
    const QPointF middle = bounds.center();
    const QSizeF size(ActionNode::kDefaultWidth, ActionNode::kDefaultHeight);
    const auto box = [&size](QPointF center) {
        return QRectF(center - QPointF(size.width() / 2, size.height() / 2), size);
    };
    const auto isFree = [this, &box](QPointF center) {
        return std::none_of(nodes.begin(), nodes.end(),
                            [&](const auto& placed) { return placed->rect().intersects(box(center)); });
    };
    // Cells a node and a gap apart, around the middle. A node meets at most
    // four cells, so rings one more than the nodes always leave one free.
    const int rings = int(nodes.size()) + 1;
    std::vector<QPointF> cells;
    for (int row = -rings; row <= rings; ++row) {
        for (int column = -rings; column <= rings; ++column) {
            cells.push_back(middle +
                            QPointF(column * (size.width() + kNodeGap), row * (size.height() + kNodeGap)));
        }
    }
    // The sort is stable, so cells at equal distance keep their row-by-row order, top row first,
    // and the choice is repeatable.
    std::stable_sort(cells.begin(), cells.end(), [middle](QPointF a, QPointF b) {
        return QLineF(middle, a).length() < QLineF(middle, b).length();
    });
    std::optional<QPointF> outOfSight;
    // The nearest free cell whose box lies wholly inside bounds wins. Failing that, the nearest
    // free cell that is partly out of view is used.
    for (const QPointF cell : cells) {
        if (!isFree(cell)) {
            continue;
        }
        if (bounds.contains(box(cell))) {
            return cell;
        }
        if (!outOfSight) {
            outOfSight = cell;
        }
    }
    // The middle is returned only when no cell was free.
    return outOfSight.value_or(middle);
}

ActionNode* PipelineCanvas::node(const QUuid& uuid) const {
    for (const auto& candidate : nodes) {
        if (candidate->uuid == uuid) {
            return candidate.get();
        }
    }
    return nullptr;
}

ActionNode* PipelineCanvas::node(std::optional<QPointF> point,
                                 const std::vector<const ActionNode*>& excluding) const {
    if (!point) {
        return nullptr;
    }
    // The search runs from the back, so where nodes overlap, the last-added node wins; draw paints
    // that node on top.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        const ActionNode& candidate = **it;
        const QRectF box = candidate.rect();
        // The bounds are inclusive on all four sides.
        const bool hit = box.left() <= point->x() && box.top() <= point->y() && box.right() >= point->x() &&
                         box.bottom() >= point->y();
        // Exclusion compares uuids and skips null entries, so a null source excludes nothing.
        const bool excluded = std::any_of(excluding.begin(), excluding.end(), [&](const ActionNode* other) {
            return other != nullptr && other->uuid == candidate.uuid;
        });
        if (hit && !excluded) {
            return it->get();
        }
    }
    return nullptr;
}

ActionNode* PipelineCanvas::firstSelected() const {
    for (const auto& candidate : nodes) {
        if (candidate->isSelected) {
            return candidate.get();
        }
    }
    return nullptr;
}

void PipelineCanvas::keepOnlySelected(const ActionNode* kept) {
    for (const auto& candidate : nodes) {
        // A null kept clears every node's selection.
        if (kept == nullptr || candidate->uuid != kept->uuid) {
            candidate->isSelected = false;
        }
    }
}

void PipelineCanvas::selectNode(QPointF point) {
    ActionNode* hit = node(point);
    keepOnlySelected(hit);
    if (hit == nullptr) {
        return;
    }
    // Only a hit records where a move starts: the press point and the node's centre at that
    // moment.
    hit->isSelected = true;
    dragStartPoint = point;
    dragStartOrigin = hit->center;
}

void PipelineCanvas::drag(QPointF point, bool linkModifierHeld) {
    // Once a move has begun, it stays a move even if Control is pressed later. Once a link drag
    // has begun, it stays one after Control is released. Control decides only on the first move of
    // a gesture.
    if (isDragging) {
        moveSelection(point);
    } else if (isLinkDragging || linkModifierHeld) {
        dragLink(point);
    } else {
        moveSelection(point);
    }
}

void PipelineCanvas::moveSelection(QPointF point) {
    ActionNode* moving = firstSelected();
    keepOnlySelected(moving);
    isDragging = true;
    // A press on empty canvas starts no move (and may have left the start of
    // an earlier one behind), so nothing moves without a selected node.
    if (moving == nullptr || !dragStartPoint || !dragStartOrigin) {
        return;
    }
    // The node follows the pointer's offset from the press. Pressed at (10,10) on a node centred
    // at (100,100), a move to (30,15) puts the node at (120,105).
    moving->center = *dragStartOrigin + (point - *dragStartPoint);
}

void PipelineCanvas::dragLink(QPointF point) {
    ActionNode* source = firstSelected();
    keepOnlySelected(source);
    // Clearing isDragging keeps the later moves of this gesture going to dragLink.
    isDragging = false;
    isLinkDragging = true;
    // The loose end follows the pointer unless a valid target snaps it to that target's centre.
    tempLinkDragPoint = point;
    // Candidates are worked out afresh on every move, so at most one node is a candidate at a
    // time.
    for (const auto& candidate : nodes) {
        candidate->isLinkCandidate = false;
    }
    ActionNode* target = node(point, {source});
    if (target == nullptr || source == nullptr) {
        return;
    }
    // A link is refused to the source itself, between nodes already linked in either direction,
    // and into the start node. With A→B in place, dragging from B to A is refused because B is in
    // A's outputs.
    const bool refused = target->uuid == source->uuid || contains(target->inputs, source->uuid) ||
                         contains(target->outputs, source->uuid) || target->isStart();
    if (!refused) {
        target->isLinkCandidate = true;
        tempLinkDragPoint = target->center;
    }
}

void PipelineCanvas::finishLinkDrag() {
    ActionNode* source = firstSelected();
    const auto candidate =
        std::find_if(nodes.begin(), nodes.end(), [](const auto& node) { return node->isLinkCandidate; });
    // A link is made only when the last move left a candidate, and it is recorded on both ends, in
    // link order.
    if (source != nullptr && candidate != nodes.end()) {
        source->outputs.push_back((*candidate)->uuid);
        (*candidate)->inputs.push_back(source->uuid);
    }
    // All gesture state is reset, so the next press starts clean; the selection is kept.
    isDragging = false;
    isLinkDragging = false;
    dragStartPoint.reset();
    dragStartOrigin.reset();
    tempLinkDragPoint.reset();
    for (const auto& node : nodes) {
        node->isLinkCandidate = false;
    }
}

void PipelineCanvas::draw(QPainter& painter) const {
    // Links are drawn first, so the nodes paint over their ends.
    for (const auto& source : nodes) {
        for (const QUuid& output : source->outputs) {
            const ActionNode* target = node(output);
            // An output uuid with no matching node is skipped rather than drawn.
            if (target == nullptr) {
                continue;
            }
            // The link's own ends are no obstacle to it.
            std::vector<QRectF> others;
            for (const auto& other : nodes) {
                if (other.get() != source.get() && other.get() != target) {
                    others.push_back(other->rect());
                }
            }
            drawLink(painter, linkRoute(source->center, target->center, others));
        }
    }
    // The link being dragged is drawn straight, without routing.
    if (tempLinkDragPoint) {
        if (const ActionNode* source = firstSelected()) {
            drawLink(painter, source->center, *tempLinkDragPoint);
        }
    }
    for (const auto& each : nodes) {
        each->draw(painter);
    }
}

void PipelineCanvas::drawLink(QPainter& painter, QPointF from, QPointF to) {
    drawLink(painter, std::vector<QPointF>{from, to});
}

void PipelineCanvas::drawLink(QPainter& painter, const std::vector<QPointF>& route) {
    // The arrow sits on the longest stretch, where it has the most room.
    std::optional<QLineF> longest;
    for (std::size_t i = 1; i < route.size(); ++i) {
        const QLineF stretch(route[i - 1], route[i]);
        // Zero-length stretches are skipped. If every stretch has zero length, nothing is drawn,
        // not even the band.
        if (stretch.length() > 0 && (!longest || stretch.length() > longest->length())) {
            longest = stretch;
        }
    }
    if (!longest) {
        return;
    }
    const std::optional<QPointF> forward = scaledTo(longest->p2() - longest->p1(), kArrowHalfBase);
    if (!forward) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath line(route.front());
    for (std::size_t i = 1; i < route.size(); ++i) {
        line.lineTo(route[i]);
    }
    QPainterPathStroker stroker;
    stroker.setWidth(2 * kLinkHalfWidth);
    stroker.setCapStyle(Qt::FlatCap);
    stroker.setJoinStyle(Qt::MiterJoin);
    // The route is outlined as a 10-wide band with flat ends and mitred corners, then simplified
    // into one outline, so it is filled and stroked as a single shape.
    const QPainterPath band = stroker.createStroke(line).simplified();
    QPen pen(painter.pen());
    // A named colour that is missing leaves the painter's current pen colour or brush in use.
    if (const auto stroke = namedColor(QStringLiteral("NodeLinkStroke"))) {
        pen.setColor(*stroke);
    }
    pen.setWidthF(1);
    pen.setCapStyle(Qt::RoundCap);
    QBrush fill(painter.brush());
    if (const auto background = namedColor(QStringLiteral("NodeLinkBG"))) {
        fill = QBrush(*background);
    }
    painter.setPen(pen);
    painter.setBrush(fill);
    painter.drawPath(band);

    const QPointF middle = longest->center();
    // side is forward turned a quarter turn, also 25 long; it places the corners of the base on
    // either side of the stretch's midpoint.
    const QPointF side(forward->y(), -forward->x());
    QPainterPath arrow;
    arrow.moveTo(middle + side);
    arrow.lineTo(middle - side);
    arrow.lineTo(middle + 2 * *forward);
    arrow.closeSubpath();
    // The arrow is filled in the band's fill colour, with no outline.
    painter.fillPath(arrow, fill);
    painter.restore();
}

}  // namespace scrivloom
