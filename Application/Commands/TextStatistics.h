#pragma once

#include <QStringView>

// Counting what a text holds: words, and the figures of the statistics panel.
// A "character" is a user-perceived character. Stateless; any thread.
namespace scrivloom {

// The number of non-empty pieces of `text` split at whitespace and newlines.
qsizetype wordCount(QStringView text);

// The figures the statistics panel shows.
struct TextStatistics {
    qsizetype characters = 0;
    // Characters left once every whitespace and newline is removed.
    qsizetype nonWhitespaceCharacters = 0;
    qsizetype words = 0;
    // Sentence units (ICU sentence breaks on the uppercased text).
    qsizetype sentences = 0;
    // Pieces split at every newline character: "" has 1, "\r\n" has 3.
    qsizetype lines = 0;
    // Seconds at 238 words a minute.
    double averageReadingTime = 0;
    // Seconds at 125 words a minute.
    double readingAloudTime = 0;
    bool operator==(const TextStatistics&) const = default;
};
TextStatistics textStatistics(QStringView text);

}  // namespace scrivloom
