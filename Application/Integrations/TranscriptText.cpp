/*
 * Turns transcription segments into text: one timestamped line per segment, or paragraphs that
 * group segments into fixed time windows. The grouping goes through an ordered map keyed by window
 * index, so paragraphs come out in time order, and each group is then sorted by timestamp.
 */
#include "Application/Integrations/TranscriptText.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "Application/Transforms/NumberText.h"

namespace scrivloom {
namespace {

// Far beyond any recording, and still exact as a double and as an integer.
constexpr double kLargestKey = 1e15;

}  // namespace

QString transcriptText(const std::optional<std::vector<Transcriber::Words>>& segments,
                       std::int64_t interval) {
    if (!segments) {
        return {};
    }
    QString transcript;
    if (interval == -1) {
        for (const Transcriber::Words& segment : *segments) {
            transcript +=
                hmsString(segment.timestamp, true) + QLatin1Char(' ') + segment.text + QLatin1Char('\n');
        }
        return transcript;
    }
    // For example, with interval 30 a segment at 75 s gets key floor(75/30) = 2, so its paragraph
    // is headed 00:01:00.
    const double seconds = interval == 0 ? 10.0 : double(interval);
    std::map<std::int64_t, std::vector<Transcriber::Words>> groups;
    for (const Transcriber::Words& segment : *segments) {
        const double key = std::floor(segment.timestamp / seconds);
        // A time that is not a number or beyond any clock reads as the start.
        const bool usable = std::isfinite(key) && std::fabs(key) < kLargestKey;
        // The check before the cast keeps NaN or huge doubles from an undefined conversion to
        // int64.
        groups[usable ? static_cast<std::int64_t>(key) : 0].push_back(segment);
    }
    for (auto& [key, group] : groups) {
        // The sort is stable, so segments with equal timestamps stay in input order.
        std::stable_sort(group.begin(), group.end(),
                         [](const Transcriber::Words& a, const Transcriber::Words& b) {
                             return a.timestamp < b.timestamp;
                         });
        transcript += hmsString(double(key) * seconds, false) + QStringLiteral(": ");
        for (const Transcriber::Words& segment : group) {
            transcript += segment.text + QLatin1Char(' ');
        }
        transcript += QStringLiteral("\n\n");
    }
    return transcript;
}

}  // namespace scrivloom
