#pragma once

#include <QObject>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QTextBlock;
class QTextDocument;

namespace scrivloom {

// The block separators of a document that stand for no character of the
// note (where a long line was cut between two characters), kept in order as
// the document changes, so that a document position and an offset in the
// note convert both ways in logarithmic time. A position just before and one
// just after such a separator are the same offset. Follows the document's
// contentsChange, which reaches it before the edit's cursor and text
// signals; lives as long as whoever holds it, and forgets a document that
// goes away. Main thread only.
class SilentSeparators : public QObject {
public:
    // `isSilent` tells whether the separator before a block stands for nothing.
    SilentSeparators(QTextDocument* document, std::function<bool(const QTextBlock&)> isSilent);

    bool isEmpty() const { return positions_.empty(); }
    // The note's offset of a document position.
    qsizetype offsetOf(int position) const;
    // The first document position of an offset in the note.
    int positionOf(qsizetype offset) const;

    // Told that the change under way puts in `length` characters at
    // `position` whose separators stand each for a line break of the note:
    // the change then looks for silent separators only at its ends instead
    // of at every one of its blocks. A change that turns out otherwise is
    // looked at whole.
    void expectPlainInsertion(int position, int length);

private:
    void contentsChanged(int position, int removed, int added);
    // Adds the silent separators from `from` to `to` (document positions),
    // where none is held.
    void scan(int from, int to);

    QTextDocument* document_;
    std::function<bool(const QTextBlock&)> isSilent_;
    // The document positions of the silent separators, ascending.
    std::vector<int> positions_;
    // What expectPlainInsertion() said of the next change: its position and length.
    std::optional<std::pair<int, int>> plain_;
};

}  // namespace scrivloom
