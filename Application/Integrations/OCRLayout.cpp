// The positional form of OCRCapture: words sorted into horizontal bands, one
// line per band, top of the image first, leading spaces for position.

#include <QRectF>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <optional>

#include "Application/Integrations/OCRCapture.h"
#include "Application/Integrations/RecognitionLog.h"
#include "Platform/Text/Graphemes.h"

namespace scrivloom {
namespace {

// One recognised line as a box plus its best text. A line without a candidate keeps its box, which
// still counts towards rows, but prints nothing.
struct LayoutItem {
    QRectF rect;  // normalised, y up; x/y are the bottom-left corner
    std::optional<QString> text;
};

// The shortest decimal that reads back as the same double, used for the debug log.
std::string shortest(double value) {
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return {buffer, end};
}

// One line of the recognition's diagnostics with the extent all words cover.
void printTotal(const OCRCapture::Observations& observations) {
    double minX = std::numeric_limits<double>::max();
    double minY = std::numeric_limits<double>::max();
    double maxX = 0;
    double maxY = 0;
    for (const auto& o : observations) {
        minX = std::min({minX, o.topLeft.x, o.bottomLeft.x});
        minY = std::min({minY, o.bottomLeft.y, o.bottomRight.y});
        maxX = std::max({maxX, o.topRight.x, o.bottomRight.x});
        maxY = std::max({maxY, o.topLeft.y, o.topRight.y});
    }
    qCDebug(lcRecognition, "Total: %s x %s", shortest(maxX - minX).c_str(), shortest(maxY - minY).c_str());
}

// Width and height run between the outer corners, so a tilted line gets the extent of its
// quadrilateral, while the rect's origin stays the bottom-left corner. A right or top edge below 0
// counts as 0.
LayoutItem layoutItem(const platform::RecognizedTextObservation& o) {
    const double width =
        std::max({0.0, o.topRight.x, o.bottomRight.x}) - std::min(o.topLeft.x, o.bottomLeft.x);
    const double height =
        std::max({0.0, o.topLeft.y, o.topRight.y}) - std::min(o.bottomLeft.y, o.bottomRight.y);
    LayoutItem item{QRectF(o.bottomLeft.x, o.bottomLeft.y, width, height), std::nullopt};
    if (const auto best = o.topCandidates(1); !best.empty()) {
        item.text = best.front().string;
    }
    return item;
}

// Half-open vertical spans; an empty span overlaps nothing.
bool overlapsVertically(const QRectF& a, const QRectF& b) {
    const QRectF na = a.normalized();
    const QRectF nb = b.normalized();
    if (na.height() <= 0 || nb.height() <= 0) {
        return false;
    }
    // The comparisons are strict, so spans that only touch, such as 0 to 0.1 and 0.1 to 0.2, count
    // as separate rows.
    return na.top() < nb.bottom() && nb.top() < na.bottom();
}

// A row is represented only by the box that opened it. An item that overlaps none of those boxes
// opens a new row, so the count depends on item order.
std::size_t rowCount(const std::vector<LayoutItem>& items) {
    std::vector<QRectF> rows;
    for (const LayoutItem& item : items) {
        const bool overlaps = std::any_of(
            rows.begin(), rows.end(), [&](const QRectF& row) { return overlapsVertically(item.rect, row); });
        if (!overlaps) {
            rows.push_back(item.rect);
        }
    }
    return rows.size();
}

// Doubles outside int's range would make the conversion undefined.
int truncated(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    // NaN is handled above because clamp would pass it through; here infinities become int's
    // limits.
    return static_cast<int>(
        std::clamp(value, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

using BandTable = std::map<int, std::vector<LayoutItem>>;

// Characters per unit of width from the first word (top band first) that
// gives a non-zero figure. Words of no width say nothing about density.
int characterDensity(const BandTable& bands, double scale) {
    // Band keys grow upward with y, so walking the map in reverse reads the top band first.
    for (auto band = bands.rbegin(); band != bands.rend(); ++band) {
        for (const LayoutItem& item : band->second) {
            if (!item.text || item.rect.width() <= 0) {
                continue;
            }
            const double perWidth =
                std::ceil(double(platform::graphemeCount(*item.text)) / item.rect.width());
            // A product that truncates to 0, as it does at scale 0, moves on to the next word. If
            // every word gives 0, no leading spaces are produced.
            if (const int density = truncated(perWidth * scale); density != 0) {
                return density;
            }
        }
    }
    return 0;
}

}  // namespace

QString OCRCapture::layoutText(const Observations& observations, double scale) {
    printTotal(observations);
    std::vector<LayoutItem> items;
    items.reserve(observations.size());
    for (const auto& observation : observations) {
        items.push_back(layoutItem(observation));
    }
    // Twice as many bands as rows gives each row about two bands of height. No observations give
    // zero bands and an infinite step, and the output is then empty.
    const int bandCount = static_cast<int>(2 * rowCount(items));
    BandTable bands;
    for (int key = 0; key < bandCount; ++key) {
        // Every key is created up front, so an empty band still prints a blank line and vertical
        // spacing is kept.
        bands[key];
    }
    const double step = 1.0 / bandCount;
    for (const LayoutItem& item : items) {
        // Example with 4 bands (step 0.25): a word at y 0.6 goes to band 2, and a word at y 1.0 or
        // above is dropped.
        const double key = std::trunc(item.rect.y() / step);  // NaN compares false: left out
        if (key >= 0 && key < bandCount) {
            bands[static_cast<int>(key)].push_back(item);
        }
    }
    for (auto& [key, band] : bands) {
        // The sort is stable, so words with equal x keep recognition order.
        std::stable_sort(band.begin(), band.end(),
                         [](const LayoutItem& a, const LayoutItem& b) { return a.rect.x() < b.rect.x(); });
    }
    const int density = characterDensity(bands, scale);
    QString output;
    for (auto band = bands.rbegin(); band != bands.rend(); ++band) {
        double previousX = 0.0;
        for (const LayoutItem& item : band->second) {
            if (!item.text) {
                continue;
            }
            const double minX = item.rect.normalized().left();
            // The gap is measured from the previous word's left edge, starting at 0 in each band.
            // Example: at density 40, a band's first word at x 0.25 gets 10 spaces.
            const int gap = std::max(0, truncated((minX - previousX) * density));
            output += QString(gap, QLatin1Char(' ')) + *item.text + QLatin1Char(' ');
            previousX = minX;
        }
        output += QLatin1Char('\n');
    }
    return output;
}

}  // namespace scrivloom
