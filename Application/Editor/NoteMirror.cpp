#include "Application/Editor/NoteMirror.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <utility>

#include "Application/Editor/NoteLines.h"

namespace scrivloom {
namespace {

bool before(const NoteSnapshot::Separator& separator, qsizetype position) {
    return separator.first < position;
}

bool after(qsizetype position, const NoteSnapshot::Separator& separator) {
    return position < separator.first;
}

// `text` as the document holds it when each `lineBreak` in it went in as a
// block separator.
QString documentForm(QStringView text, const QString& lineBreak) {
    QString form = text.toString();
    if (lineBreak.size() == 1) {
        form.replace(lineBreak[0], QChar::ParagraphSeparator);
    } else {
        form.replace(lineBreak, QString(QChar::ParagraphSeparator));
    }
    return form;
}

}  // namespace

NoteMirror::NoteMirror(QTextDocument* document, SeparatorText separatorText)
    : QObject(document), document_(document), separatorText_(std::move(separatorText)) {
    connect(document, &QTextDocument::contentsChange, this, &NoteMirror::contentsChanged);
    takeWholeText();
}

NoteMirror::NoteMirror(QTextDocument* document, SeparatorText separatorText, const QString& text,
                       const NoteLines& lines)
    : QObject(document), document_(document), separatorText_(std::move(separatorText)) {
    connect(document, &QTextDocument::contentsChange, this, &NoteMirror::contentsChanged);
    if (lines.hasJoinedBlocks() || lines.hasOtherBreaks() || !takeText(text, lines.lineBreak())) {
        takeWholeText();
    }
}

bool NoteMirror::takeText(const QString& text, const QString& lineBreak) {
    pieces_.clear();
    separators_.clear();
    length_ = 0;
    const bool pair = lineBreak.size() == 2;
    for (qsizetype at = 0; at < text.size();) {
        qsizetype end = std::min(text.size(), at + kPieceLength);
        // A "\r\n" stands for one separator, and must not be cut in two.
        if (pair && end < text.size() && text[end - 1] == u'\r' && text[end] == u'\n') {
            --end;
        }
        QString piece = documentForm(QStringView(text).sliced(at, end - at), lineBreak);
        length_ += piece.size();
        pieces_.push_back(std::move(piece));
        at = end;
    }
    return length_ == documentLength();
}

NoteSnapshot NoteMirror::snapshot(const QString& lineBreak) const {
    return NoteSnapshot(pieces_, separators_, lineBreak);
}

qsizetype NoteMirror::documentLength() const {
    return document_->characterCount() - 1;
}

QString NoteMirror::documentText(int from, int to) const {
    if (from >= to) {
        return {};
    }
    QTextCursor cursor(document_);
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    return cursor.selectedText();
}

void NoteMirror::takeWholeText() {
    pieces_.clear();
    separators_.clear();
    length_ = 0;
    replace(0, 0, documentText(0, int(documentLength())));
    scanSeparators(0, int(length_));
}

void NoteMirror::expectInsertion(int position, QStringView text, const QString& lineBreak) {
    // The document also makes block separators of the frame marks; a text
    // with one is read back.
    if (text.isEmpty() || text.contains(QChar(0xFDD0)) || text.contains(QChar(0xFDD1))) {
        expected_.reset();
        return;
    }
    expected_ = Insertion{position, documentForm(text, lineBreak)};
}

void NoteMirror::contentsChanged(int position, int removed, int added) {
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
    const bool asExpected = expected && expected->position == position && expected->text.size() == come;
    replace(position, gone, asExpected ? expected->text : documentText(position, int(position + come)));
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
    if (asExpected) {
        // Every separator the text made stands for the note's own break.
        scanSeparators(from, position);
        scanSeparators(position + added, position + added);
    } else {
        scanSeparators(from, position + added);
    }
}

void NoteMirror::replace(qsizetype at, qsizetype removed, const QString& text) {
    // The pieces that the change touches, the first from `at`'s piece on.
    std::size_t first = 0;
    qsizetype firstStart = 0;
    while (first < pieces_.size() && firstStart + pieces_[first].size() < at) {
        firstStart += pieces_[first].size();
        ++first;
    }
    std::size_t last = first;
    qsizetype lastEnd = firstStart;
    while (last < pieces_.size() && (last == first || lastEnd < at + removed)) {
        lastEnd += pieces_[last].size();
        ++last;
    }
    // Put together from what stays of them and `text`, then cut again: a
    // key copies a piece or two, whatever the length of the note.
    QString joined;
    if (first < last) {
        joined.reserve(lastEnd - firstStart - removed + text.size());
        joined += QStringView(pieces_[first]).first(at - firstStart);
        joined += text;
        joined += QStringView(pieces_[last - 1]).sliced(at + removed - (lastEnd - pieces_[last - 1].size()));
    } else {
        joined = text;
    }
    // Cut into pieces of even length, so that the next keys there find room
    // in their piece rather than make a sliver of one.
    std::vector<QString> made;
    if (joined.size() <= kPieceLength) {
        if (!joined.isEmpty()) {
            made.push_back(std::move(joined));
        }
    } else {
        const qsizetype count = (joined.size() + kPieceLength - 1) / kPieceLength;
        for (qsizetype index = 0; index < count; ++index) {
            const qsizetype start = joined.size() * index / count;
            made.push_back(joined.mid(start, joined.size() * (index + 1) / count - start));
        }
    }
    pieces_.erase(pieces_.begin() + qsizetype(first), pieces_.begin() + qsizetype(last));
    pieces_.insert(pieces_.begin() + qsizetype(first), made.begin(), made.end());
    length_ += text.size() - removed;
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
