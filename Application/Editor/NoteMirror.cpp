#include "Application/Editor/NoteMirror.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <utility>

#include "Application/Editor/NoteLines.h"

namespace scrivloom {
namespace {

using Piece = NoteSnapshot::Piece;

bool before(const NoteSnapshot::Separator& separator, qsizetype position) {
    return separator.first < position;
}

bool after(qsizetype position, const NoteSnapshot::Separator& separator) {
    return position < separator.first;
}

// Adds `size` units of `text` from `from` to `pieces`, cut into pieces of
// even length no longer than a piece, each sharing `text`: even, so that the
// next keys there find room in their piece rather than make a sliver of one.
void cutInto(std::vector<Piece>& pieces, const QString& text, qsizetype from, qsizetype size) {
    const qsizetype count = (size + NoteMirror::kPieceLength - 1) / NoteMirror::kPieceLength;
    for (qsizetype index = 0; index < count; ++index) {
        const qsizetype start = size * index / count;
        pieces.push_back(Piece{text, from + start, size * (index + 1) / count - start});
    }
}

}  // namespace

NoteMirror::NoteMirror(QTextDocument* document, SeparatorText separatorText)
    : QObject(document),
      document_(document),
      revision_(document->revision()),
      separatorText_(std::move(separatorText)) {
    connect(document, &QTextDocument::contentsChange, this, &NoteMirror::contentsChanged);
    takeWholeText();
}

NoteMirror::NoteMirror(QTextDocument* document, SeparatorText separatorText, const QString& text,
                       const NoteLines& lines)
    : QObject(document),
      document_(document),
      revision_(document->revision()),
      separatorText_(std::move(separatorText)) {
    connect(document, &QTextDocument::contentsChange, this, &NoteMirror::contentsChanged);
    lineBreak_ = lines.lineBreak();
    if (!takeText(text, lines)) {
        takeWholeText();
    }
}

bool NoteMirror::takeText(const QString& text, const NoteLines& lines) {
    pieces_.clear();
    separators_.clear();
    taken_.reset();
    if (lineBreak_.size() == 1) {
        cutInto(pieces_, text, 0, text.size());
        length_ = text.size();
    } else {
        // Each "\r\n" is one separator, held as U+2029: the one case that
        // takes a copy.
        QString held = text;
        held.replace(lineBreak_, QString(QChar::ParagraphSeparator));
        cutInto(pieces_, held, 0, held.size());
        length_ = held.size();
    }
    if (length_ != documentLength()) {
        return false;
    }
    if (lines.hasJoinedBlocks() || lines.hasOtherBreaks()) {
        scanSeparators(0, int(length_));
    }
    // A separator that stands for more or less than one unit is not where
    // the text has it.
    return std::all_of(separators_.begin(), separators_.end(),
                       [](const NoteSnapshot::Separator& separator) { return separator.second.size() == 1; });
}

NoteSnapshot NoteMirror::snapshot(const QString& lineBreak) {
    takeLineBreak(lineBreak);
    if (!taken_) {
        taken_ = NoteSnapshot(pieces_, separators_, lineBreak_);
    }
    return *taken_;
}

QString NoteMirror::text(const QString& lineBreak) {
    const NoteSnapshot taken = snapshot(lineBreak);
    const QString text = taken.text();
    share(text, lineBreak, &taken);
    return text;
}

void NoteMirror::share(const QString& text, const QString& lineBreak, const NoteSnapshot* joinedFrom) {
    takeLineBreak(lineBreak);
    if (lineBreak_.size() != 1) {
        return;
    }
    // Joined from the pieces as they are now, every piece is its place in
    // the text by construction.
    const bool joinedFromThese = joinedFrom != nullptr && taken_ && joinedFrom->isSharedWith(*taken_);
    bool shared = false;
    qsizetype at = 0;
    // How much further on the text has the place of `at`: each separator
    // that stands for more or less than one unit moves it.
    qsizetype shift = 0;
    auto listed = separators_.begin();
    for (Piece& piece : pieces_) {
        qsizetype within = 0;
        bool even = true;
        for (; listed != separators_.end() && listed->first < at + piece.size; ++listed) {
            within += listed->second.size() - 1;
            even = even && listed->second.size() == 1;
        }
        const qsizetype place = at + shift;
        if (even && place + piece.size <= text.size() &&
            (piece.text.constData() != text.constData() || piece.start != place) &&
            (joinedFromThese || piece.view() == QStringView(text).sliced(place, piece.size))) {
            piece = Piece{text, place, piece.size};
            shared = true;
        }
        at += piece.size;
        shift += within;
    }
    if (shared) {
        // The last snapshot would keep the texts let go.
        taken_.reset();
    }
}

qsizetype NoteMirror::documentLength() const {
    return document_->characterCount() - 1;
}

QChar NoteMirror::heldSeparator(const std::optional<QString>& text) const {
    const QString& standsFor = text ? *text : lineBreak_;
    return standsFor.size() == 1 ? standsFor.front() : QChar(QChar::ParagraphSeparator);
}

QString NoteMirror::heldText(int from, int to) const {
    if (from >= to) {
        return {};
    }
    QTextCursor cursor(document_);
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    QString text = cursor.selectedText();
    QChar* data = text.data();
    for (QTextBlock block = document_->findBlock(from); block.isValid() && block.position() - 1 < to;
         block = block.next()) {
        if (block.position() - 1 >= from) {
            data[block.position() - 1 - from] = heldSeparator(separatorText_(block));
        }
    }
    return text;
}

void NoteMirror::takeWholeText() {
    pieces_.clear();
    separators_.clear();
    taken_.reset();
    const QString text = heldText(0, int(documentLength()));
    cutInto(pieces_, text, 0, text.size());
    length_ = text.size();
    scanSeparators(0, int(length_));
}

void NoteMirror::takeLineBreak(const QString& lineBreak) {
    if (lineBreak == lineBreak_) {
        return;
    }
    const QChar was = heldSeparator(std::nullopt);
    lineBreak_ = lineBreak;
    const QChar now = heldSeparator(std::nullopt);
    if (was == now) {
        return;
    }
    // No block holds a line break character of its own: every one held is
    // a separator, which stands for the note's own break unless listed.
    taken_.reset();
    auto listed = separators_.begin();
    qsizetype start = 0;
    for (Piece& piece : pieces_) {
        QString own;
        const QStringView held = piece.view();
        for (qsizetype at = held.indexOf(was); at >= 0; at = held.indexOf(was, at + 1)) {
            while (listed != separators_.end() && listed->first < start + at) {
                ++listed;
            }
            if (listed != separators_.end() && listed->first == start + at) {
                continue;
            }
            if (own.isNull()) {
                own = held.toString();
            }
            own[at] = now;
        }
        if (!own.isNull()) {
            piece = Piece{own, 0, own.size()};
        }
        start += piece.size;
    }
}

void NoteMirror::expectInsertion(int position, const QString& text, qsizetype from, qsizetype length,
                                 const QString& lineBreak) {
    const QStringView inserted = QStringView(text).sliced(from, length);
    // The document also makes block separators of the frame marks; a text
    // with one is read back.
    if (inserted.isEmpty() || inserted.contains(QChar(0xFDD0)) || inserted.contains(QChar(0xFDD1))) {
        expected_.reset();
        return;
    }
    Insertion insertion{position, {}, 0, lineBreak};
    if (lineBreak.size() == 1) {
        // Every break in it is the note's own, held as it is.
        cutInto(insertion.pieces, text, from, length);
        insertion.size = length;
    } else {
        QString held = inserted.toString();
        held.replace(lineBreak, QString(QChar::ParagraphSeparator));
        cutInto(insertion.pieces, held, 0, held.size());
        insertion.size = held.size();
    }
    expected_ = std::move(insertion);
}

void NoteMirror::contentsChanged(int position, int removed, int added) {
    // The document tells a change once no edit block is open, so its
    // revision is a settled one here.
    revision_ = document_->revision();
    // A change that takes in the document's final separator (a text put in
    // whole) counts it in both lengths; the copy holds the text without it.
    const qsizetype newLength = documentLength();
    const qsizetype gone = std::min<qsizetype>(removed, length_ - position);
    const qsizetype come = std::min<qsizetype>(added, newLength - position);
    std::optional<Insertion> expected = std::exchange(expected_, std::nullopt);
    if (position > length_ || gone < 0 || come < 0 || length_ - gone + come != newLength) {
        takeWholeText();
        return;
    }
    const bool asExpected = expected && expected->position == position && expected->size == come;
    if (asExpected && expected->lineBreak != lineBreak_) {
        // A change of the note's own break comes with a text put in whole:
        // what stays of the copy is held as the new break asks.
        if (position == 0 && gone == length_) {
            lineBreak_ = expected->lineBreak;
        } else {
            takeLineBreak(expected->lineBreak);
        }
    }
    if (asExpected) {
        replace(position, gone, std::move(expected->pieces), come);
    } else {
        const QString text = heldText(position, int(position + come));
        // A change of formats alone (the highlighting marks blocks changed)
        // leaves the text, and the pieces it shares, as they are.
        if (gone != come || !holds(position, text)) {
            replace(position, gone, {Piece{text, 0, text.size()}}, text.size());
        }
    }
    // A block whose format changed has its separator just before the change.
    const int from = std::max(0, position - 1);
    const auto first = std::lower_bound(separators_.begin(), separators_.end(), from, before);
    const auto last = std::upper_bound(first, separators_.end(), position + removed, after);
    if (added != removed) {
        for (auto it = last; it != separators_.end(); ++it) {
            it->first += added - removed;
        }
    }
    separators_.erase(first, last);
    taken_.reset();
    if (asExpected) {
        // Every separator the text made stands for the note's own break.
        scanSeparators(from, position);
        scanSeparators(position + added, position + added);
    } else {
        scanSeparators(from, position + added);
    }
    holdSeparatorAt(position - 1);
    holdSeparatorAt(position + come);
}

std::pair<std::size_t, qsizetype> NoteMirror::pieceAt(qsizetype position) const {
    std::size_t index = 0;
    qsizetype start = 0;
    while (index + 1 < pieces_.size() && start + pieces_[index].size <= position) {
        start += pieces_[index].size;
        ++index;
    }
    return {index, start};
}

bool NoteMirror::holds(qsizetype at, QStringView text) const {
    if (at + text.size() > length_) {
        return false;
    }
    auto [index, start] = pieceAt(at);
    for (qsizetype done = 0; done < text.size(); ++index) {
        const QStringView piece = pieces_[index].view().sliced(at + done - start);
        const qsizetype part = std::min(piece.size(), text.size() - done);
        if (piece.first(part) != text.sliced(done, part)) {
            return false;
        }
        done += part;
        start += pieces_[index].size;
    }
    return true;
}

void NoteMirror::holdSeparatorAt(qsizetype position) {
    if (position < 0 || position >= length_) {
        return;
    }
    const QTextBlock block = document_->findBlock(int(position) + 1);
    if (!block.isValid() || block.position() != position + 1) {
        return;
    }
    const QChar held = heldSeparator(separatorText_(block));
    const auto [index, start] = pieceAt(position);
    Piece& piece = pieces_[index];
    if (piece.view()[position - start] == held) {
        return;
    }
    QString own = piece.view().toString();
    own[position - start] = held;
    piece = Piece{own, 0, own.size()};
    taken_.reset();
}

void NoteMirror::replace(qsizetype at, qsizetype removed, std::vector<Piece> inserted, qsizetype size) {
    taken_.reset();
    // The pieces that the change touches, the first from `at`'s piece on.
    std::size_t first = 0;
    qsizetype firstStart = 0;
    while (first < pieces_.size() && firstStart + pieces_[first].size < at) {
        firstStart += pieces_[first].size;
        ++first;
    }
    std::size_t last = first;
    qsizetype lastEnd = firstStart;
    while (last < pieces_.size() && (last == first || lastEnd < at + removed)) {
        lastEnd += pieces_[last].size;
        ++last;
    }
    std::vector<Piece> made;
    if (size <= kPieceLength) {
        // Put together from what stays of them and the text, then cut
        // again: a key copies a piece or two, whatever the length of the
        // note.
        QString joined;
        joined.reserve((first < last ? lastEnd - firstStart - removed : 0) + size);
        if (first < last) {
            joined += pieces_[first].view().first(at - firstStart);
        }
        for (const Piece& piece : inserted) {
            joined += piece.view();
        }
        if (first < last) {
            joined += pieces_[last - 1].view().sliced(at + removed - (lastEnd - pieces_[last - 1].size));
        }
        cutInto(made, joined, 0, joined.size());
    } else {
        // A long text goes in as the pieces it comes in, and what stays of
        // the pieces around it goes on sharing what they shared.
        if (first < last && at > firstStart) {
            made.push_back(Piece{pieces_[first].text, pieces_[first].start, at - firstStart});
        }
        for (const Piece& piece : inserted) {
            cutInto(made, piece.text, piece.start, piece.size);
        }
        if (first < last) {
            const Piece& end = pieces_[last - 1];
            const qsizetype skipped = at + removed - (lastEnd - end.size);
            if (skipped < end.size) {
                made.push_back(Piece{end.text, end.start + skipped, end.size - skipped});
            }
        }
    }
    pieces_.erase(pieces_.begin() + qsizetype(first), pieces_.begin() + qsizetype(last));
    pieces_.insert(pieces_.begin() + qsizetype(first), std::make_move_iterator(made.begin()),
                   std::make_move_iterator(made.end()));
    length_ += size - removed;
}

void NoteMirror::scanSeparators(int from, int to) {
    std::vector<NoteSnapshot::Separator> found;
    for (QTextBlock block = document_->findBlock(from); block.isValid() && block.position() - 1 <= to;
         block = block.next()) {
        if (block.position() - 1 < from) {
            continue;
        }
        if (std::optional<QString> text = separatorText_(block)) {
            found.emplace_back(block.position() - 1, std::move(*text));
        }
    }
    if (!found.empty()) {
        const auto at = std::lower_bound(separators_.begin(), separators_.end(), found.front().first, before);
        separators_.insert(at, std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    }
}

}  // namespace scrivloom
