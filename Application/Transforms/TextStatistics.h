#pragma once

#include <QString>
#include <QStringView>

// Counting what a text holds: words, and the figures of the statistics panel.
// A "character" is a user-perceived character. The functions are stateless
// and may be called on any thread; a counter belongs to one at a time.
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

// The figures of a text handed over in parts, one after another: the same
// as textStatistics of the parts joined, wherever a part ends (inside a
// word, a character, a surrogate pair or a CR LF). So a long text kept in
// pieces is measured without being joined: the counter holds about
// `batchUnits` units of it at a time, more only while a line is longer. One
// thread at a time.
class TextStatisticsCounter {
public:
    static constexpr qsizetype kBatchUnits = qsizetype(1) << 16;

    explicit TextStatisticsCounter(qsizetype batchUnits = kBatchUnits);

    // The next part of the text.
    void add(QStringView part);
    // The figures of the parts added so far.
    TextStatistics figures() const;

private:
    void addSlice(QStringView slice);

    qsizetype batchUnits_;
    qsizetype characters_ = 0;
    qsizetype nonWhitespaceCharacters_ = 0;
    qsizetype words_ = 0;
    qsizetype sentences_ = 0;
    qsizetype lines_ = 1;
    bool inWord_ = false;
    // The text from the first character that the parts still to come may
    // extend (a combining mark, the second half of a CR LF or of a
    // surrogate pair); the same of the text without whitespace.
    QString openCharacters_;
    QString openJoined_;
    // The text from the first paragraph that may not be whole yet, and
    // where the whole paragraphs in it end: sentences never run across a
    // paragraph's end, and the break rules look ahead as far as one.
    QString openParagraphs_;
    qsizetype wholeParagraphsEnd_ = 0;
};

}  // namespace scrivloom
