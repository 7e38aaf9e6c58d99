/*
 * Routes the links between node centres around the other nodes. linkRoute grows every node
 * rectangle by a clearance and tests the straight segment against them with segmentMeets. When
 * that is blocked, it tries six fixed paths made of right angles and keeps the shortest one that
 * is clear. No state is kept between calls.
 */
#include "Application/Pipelines/LinkRoute.h"

#include <algorithm>
#include <optional>

namespace scrivloom {

namespace {

// The band's half width, and the room a detour keeps from the nodes it
// passes.
constexpr double kClearance = 6;
// How far outside the union of all grown rectangles the four outer detours run.
constexpr double kDetourGap = 18;

// The sum of the segment lengths: (0,0), (3,0), (3,4) gives 3 + 4 = 7. A path of one point has
// length 0.
double lengthOf(const std::vector<QPointF>& path) {
    double length = 0;
    for (std::size_t i = 1; i < path.size(); ++i) {
        length += QLineF(path[i - 1], path[i]).length();
    }
    return length;
}

}  // namespace

bool segmentMeets(const QLineF& segment, const QRectF& rect) {
    // An end inside the rectangle counts as meeting it, which also covers a segment lying wholly
    // inside, where no edge is crossed.
    if (rect.contains(segment.p1()) || rect.contains(segment.p2())) {
        return true;
    }
    const QLineF edges[] = {{rect.topLeft(), rect.topRight()},
                            {rect.topRight(), rect.bottomRight()},
                            {rect.bottomRight(), rect.bottomLeft()},
                            {rect.bottomLeft(), rect.topLeft()}};
    // Otherwise the segment meets the rectangle only by crossing one of its edges within both
    // segments' bounds.
    return std::any_of(std::begin(edges), std::end(edges), [&segment](const QLineF& edge) {
        return segment.intersects(edge, nullptr) == QLineF::BoundedIntersection;
    });
}

std::vector<QPointF> linkRoute(QPointF from, QPointF to, const std::vector<QRectF>& nodes) {
    std::vector<QRectF> obstacles;
    for (const QRectF& node : nodes) {
        // Each rectangle grows by 6 on every side, so a path judged clear keeps at least 6 away
        // from each node.
        obstacles.push_back(node.adjusted(-kClearance, -kClearance, kClearance, kClearance));
    }
    const auto isClear = [&obstacles](const std::vector<QPointF>& path) {
        for (std::size_t i = 1; i < path.size(); ++i) {
            const QLineF segment(path[i - 1], path[i]);
            if (std::any_of(obstacles.begin(), obstacles.end(),
                            [&segment](const QRectF& obstacle) { return segmentMeets(segment, obstacle); })) {
                return false;
            }
        }
        return true;
    };
    const std::vector<QPointF> straight{from, to};
    if (isClear(straight)) {
        return straight;
    }
    // Passing every node at once is the surest way round; the elbows first,
    // as the shortest.
    QRectF all;
    // Detours are only tried when some obstacle blocked the straight line, so this union covers at
    // least one rectangle.
    for (const QRectF& obstacle : obstacles) {
        all = all.united(obstacle);
    }
    const double above = all.top() - kDetourGap;
    const double below = all.bottom() + kDetourGap;
    const double left = all.left() - kDetourGap;
    const double right = all.right() + kDetourGap;
    // Two elbows (horizontal first, then vertical first), then paths over, under and round either
    // side of the union. From (0,0) to (100,50), the first elbow turns at (100,0).
    const std::vector<std::vector<QPointF>> detours{
        {from, QPointF(to.x(), from.y()), to},
        {from, QPointF(from.x(), to.y()), to},
        {from, QPointF(from.x(), above), QPointF(to.x(), above), to},
        {from, QPointF(from.x(), below), QPointF(to.x(), below), to},
        {from, QPointF(left, from.y()), QPointF(left, to.y()), to},
        {from, QPointF(right, from.y()), QPointF(right, to.y()), to},
    };
    std::optional<std::vector<QPointF>> best;
    for (const std::vector<QPointF>& detour : detours) {
        // Only a strictly shorter path replaces the best, so among equal lengths the earlier one
        // in the list wins.
        if (isClear(detour) && (!best || lengthOf(detour) < lengthOf(*best))) {
            best = detour;
        }
    }
    return best.value_or(straight);
}

}  // namespace scrivloom
