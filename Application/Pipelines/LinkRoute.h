#pragma once

#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <vector>

namespace scrivloom {

// The way a link is drawn between two node centres on the pipeline canvas.
// Pure: no widget and no painter.

// Whether the segment `segment` touches the rectangle `rect` (inside or on
// an edge).
bool segmentMeets(const QLineF& segment, const QRectF& rect);

// The corners of the link from `from` to `to`, both included: the straight
// line where it meets none of `nodes` (the other nodes' rectangles, the
// link's own two left out) with the band's half width to spare, else the
// shortest of a few paths of right angles that pass the nodes in the way
// above, below or to either side. The straight line when no such path is
// clear either.
std::vector<QPointF> linkRoute(QPointF from, QPointF to, const std::vector<QRectF>& nodes);

}  // namespace scrivloom
