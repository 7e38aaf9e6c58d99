#include "Application/Editor/NoteLines.h"

#include <QAbstractUndoItem>
#include <QTextDocument>
#include <algorithm>

#include "Application/Editor/CursorStatus.h"
#include "Application/Editor/SilentSeparators.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/LineViews.h"
#include "Platform/Text/Lines.h"

namespace scrivloom {
namespace {

// The block format property that holds the whitespace a block stands for.
constexpr int kJoinedByProperty = QTextFormat::UserProperty + 0x5c0;
// The block format property that holds the line break before a line when it
// is not the note's own.
constexpr int kBrokenByProperty = QTextFormat::UserProperty + 0x5c1;

QString brokenBy(const QTextBlock& block) {
    return block.blockFormat().property(kBrokenByProperty).toString();
}

// The format of a new line made from `format`'s block: neither joined nor
// with a break of its own.
QTextBlockFormat asLineStart(QTextBlockFormat format) {
    format.clearProperty(kJoinedByProperty);
    format.clearProperty(kBrokenByProperty);
    return format;
}

// The format of a block that goes on the line of `line`'s block after a cut
// that stands for `whitespace`, or for nothing when that is null.
QTextBlockFormat joinedFormat(const QTextBlockFormat& line, QChar whitespace) {
    QTextBlockFormat joined = asLineStart(line);
    joined.setProperty(kJoinedByProperty, int(whitespace.unicode()));
    return joined;
}

// Closes an edit's undo step. The document joins a typed character to an
// insertion (and a deletion to a removal) just before it, so without it one
// undo after typing behind a replaced text would take back the replacement
// with the typing.
class UndoStepEnd final : public QAbstractUndoItem {
public:
    void undo() override {}
    void redo() override {}
};

}  // namespace

NoteLines::NoteLines(QTextDocument* document) : document_(document) {
    if (document != nullptr) {
        silent_ = std::make_shared<SilentSeparators>(document, [](const QTextBlock& block) {
            return continuesLine(block) && joinedBy(block).isNull();
        });
    }
}

bool NoteLines::insert(QTextCursor& cursor, QStringView text) {
    return insertText(cursor, text, nullptr);
}

bool NoteLines::insert(QTextCursor& cursor, const QString& text) {
    return insertText(cursor, text, &text);
}

bool NoteLines::insertText(QTextCursor& cursor, QStringView text, const QString* whole) {
    cursor.beginEditBlock();
    const bool removes = cursor.hasSelection();
    const std::optional<QTextBlockFormat> lost = formatLostByRemoving(cursor);
    cursor.removeSelectedText();
    const int start = cursor.position();
    if (lost) {
        putBackFormat(start, *lost);
    }
    const QTextBlockFormat lineFormat = asLineStart(cursor.blockFormat());
    // A block the document makes from the cursor's takes its format, so while
    // that one is joined or has a break of its own, every line is made here.
    bool madeHere = continuesLine(cursor.block()) || !brokenBy(cursor.block()).isEmpty();
    bool asIs = true;
    qsizetype pending = 0;
    const auto insertUpTo = [&](qsizetype end) {
        // A long note's text in one piece goes in shared: a copy of it
        // cost its build a tenth as much again.
        if (end > pending && whole != nullptr && pending == 0 && end == text.size()) {
            cursor.insertText(*whole);
        } else if (end > pending) {
            cursor.insertText(text.sliced(pending, end - pending).toString());
        }
        pending = end;
    };
    for (qsizetype lineStart = 0;;) {
        const qsizetype lineEnd = platform::nextLineBreak(text, lineStart);
        if (lineEnd - lineStart > kMaxBlockLength) {
            const QStringView line = text.sliced(lineStart, lineEnd - lineStart);
            for (const LineCut& cut : longLineCuts(line, kMaxBlockLength)) {
                insertUpTo(lineStart + cut.at);
                cursor.insertBlock(joinedFormat(lineFormat, cut.atWhitespace ? line[cut.at] : QChar()));
                pending = lineStart + cut.at + (cut.atWhitespace ? 1 : 0);
                madeHere = true;
                asIs = false;
                joined_ = true;
            }
        }
        if (lineEnd == text.size()) {
            break;
        }
        const qsizetype breakLength =
            text[lineEnd] == u'\r' && lineEnd + 1 < text.size() && text[lineEnd + 1] == u'\n' ? 2 : 1;
        const QStringView lineBreak = text.sliced(lineEnd, breakLength);
        const bool ownBreak = lineBreak != lineBreak_;
        // The document would give the new line the format of the block it
        // is made from, and with it that block's joining whitespace.
        if (madeHere || ownBreak) {
            insertUpTo(lineEnd);
            QTextBlockFormat format = lineFormat;
            if (ownBreak) {
                asIs = false;
                format.setProperty(kBrokenByProperty, lineBreak.toString());
                otherBreaks_ = true;
            }
            cursor.insertBlock(format);
            pending = lineEnd + breakLength;
            madeHere = ownBreak;
        }
        lineStart = lineEnd + breakLength;
    }
    insertUpTo(text.size());
    // The text's first and last pieces went on the blocks around the
    // selection, which they may have made too long.
    if (cutLongBlock(cursor.block())) {
        asIs = false;
    }
    if (cutLongBlock(document_->findBlock(start))) {
        asIs = false;
    }
    if (removes || !text.isEmpty()) {
        document_->appendUndoItem(new UndoStepEnd);
    }
    if (asIs && silent_ && !text.isEmpty()) {
        silent_->expectPlainInsertion(start, cursor.position() - start);
    }
    cursor.endEditBlock();
    return asIs;
}

void NoteLines::insertLineBreak(QTextCursor& cursor) {
    cursor.beginEditBlock();
    const std::optional<QTextBlockFormat> lost = formatLostByRemoving(cursor);
    cursor.removeSelectedText();
    if (lost) {
        putBackFormat(cursor.position(), *lost);
    }
    cursor.insertBlock(asLineStart(cursor.blockFormat()));
    cursor.endEditBlock();
}

bool NoteLines::cutLongBlock(const QTextBlock& block) {
    if (!block.isValid() || block.length() - 1 <= kLongestBlock) {
        return false;
    }
    const QString text = block.text();
    const QTextBlockFormat lineFormat = block.blockFormat();
    const int start = block.position();
    QTextCursor cursor(document_);
    cursor.beginEditBlock();
    // From the last cut back, so that the earlier ones stay where they were
    // found.
    const std::vector<LineCut> cuts = longLineCuts(text, kMaxBlockLength);
    for (auto cut = cuts.rbegin(); cut != cuts.rend(); ++cut) {
        cursor.setPosition(start + int(cut->at));
        if (cut->atWhitespace) {
            cursor.setPosition(start + int(cut->at) + 1, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }
        cursor.insertBlock(joinedFormat(lineFormat, cut->atWhitespace ? text[cut->at] : QChar()));
    }
    cursor.endEditBlock();
    joined_ = true;
    return true;
}

std::optional<QTextBlockFormat> NoteLines::formatLostByRemoving(const QTextCursor& selection) {
    const QTextBlock first = selection.document()->findBlock(selection.selectionStart());
    if (!selection.hasSelection() || selection.selectionStart() != first.position() ||
        selection.selectionEnd() < first.position() + first.length()) {
        return std::nullopt;
    }
    return first.blockFormat();
}

void NoteLines::putBackFormat(int position, const QTextBlockFormat& format) {
    const QTextBlock block = document_->findBlock(position);
    if (block.blockFormat() != format) {
        QTextCursor cursor(block);
        cursor.setBlockFormat(format);
    }
}

void NoteLines::moveToThread(QThread* thread) {
    if (silent_) {
        silent_->moveToThread(thread);
    }
}

qsizetype NoteLines::offsetOf(int position) const {
    return silent_ && !silent_->isEmpty() ? silent_->offsetOf(position) : position;
}

int NoteLines::positionOf(qsizetype offset) const {
    return silent_ && !silent_->isEmpty() ? silent_->positionOf(offset) : int(offset);
}

QString NoteLines::text(int from, int to, const QString& lineBreak) const {
    QString text;
    if (from == 0 && to >= document_->characterCount() - 1) {
        text = document_->toRawText();
    } else {
        QTextCursor cursor(document_);
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        text = cursor.selectedText();
    }
    if (joined_ || otherBreaks_) {
        return withSeparators(std::move(text), from, to, lineBreak);
    }
    if (lineBreak.size() == 1) {
        text.replace(QChar::ParagraphSeparator, lineBreak[0]);
    } else {
        text.replace(QChar::ParagraphSeparator, lineBreak);
    }
    return text;
}

QString NoteLines::withSeparators(QString text, int from, int to, const QString& lineBreak) const {
    if (!otherBreaks_ && lineBreak.size() == 1) {
        // Every separator stands for one character or none: the text is
        // rewritten where it lies, as a long note is copied once already.
        QChar* data = text.data();
        qsizetype written = 0;
        qsizetype done = 0;
        for (QTextBlock block = document_->findBlock(from).next(); block.isValid() && block.position() <= to;
             block = block.next()) {
            const qsizetype separator = block.position() - 1 - from;
            if (written != done) {
                std::copy(data + done, data + separator, data + written);
            }
            written += separator - done;
            done = separator + 1;
            const QChar standsFor = continuesLine(block) ? joinedBy(block) : lineBreak[0];
            if (!standsFor.isNull()) {
                data[written++] = standsFor;
            }
        }
        if (written != done) {
            std::copy(data + done, data + text.size(), data + written);
            text.truncate(written + text.size() - done);
        }
        return text;
    }
    QString result;
    result.reserve(text.size() + (otherBreaks_ ? text.size() / 8 : 0));
    qsizetype done = 0;
    for (QTextBlock block = document_->findBlock(from).next(); block.isValid() && block.position() <= to;
         block = block.next()) {
        const qsizetype separator = block.position() - 1 - from;
        result += QStringView(text).sliced(done, separator - done);
        done = separator + 1;
        const std::optional<QString> standsFor = separatorText(block);
        result += standsFor ? *standsFor : lineBreak;
    }
    result += QStringView(text).sliced(done);
    return result;
}

std::optional<QString> NoteLines::separatorText(const QTextBlock& block) {
    if (continuesLine(block)) {
        const QChar joining = joinedBy(block);
        return joining.isNull() ? QString() : QString(joining);
    }
    QString own = brokenBy(block);
    if (own.isEmpty()) {
        return std::nullopt;
    }
    return own;
}

bool NoteLines::continuesLine(const QTextBlock& block) {
    // The first block may carry the format of a block that a removal from
    // the start of the note took its place from.
    return block.position() > 0 && block.blockFormat().hasProperty(kJoinedByProperty);
}

QChar NoteLines::joinedBy(const QTextBlock& block) {
    const QVariant joining = block.blockFormat().property(kJoinedByProperty);
    return joining.isValid() ? QChar(char16_t(joining.toInt())) : QChar();
}

QTextBlock NoteLines::lineStart(QTextBlock block) const {
    while (joined_ && block.previous().isValid() && continuesLine(block)) {
        block = block.previous();
    }
    return block;
}

QTextBlock NoteLines::lineEnd(QTextBlock block) const {
    while (joined_ && block.next().isValid() && continuesLine(block.next())) {
        block = block.next();
    }
    return block;
}

int NoteLines::lineNumber(const QTextBlock& block) const {
    if (!joined_) {
        return block.blockNumber() + 1;
    }
    int line = 0;
    for (QTextBlock each = document_->firstBlock(); each.isValid(); each = each.next()) {
        if (!continuesLine(each)) {
            ++line;
        }
        if (each == block) {
            break;
        }
    }
    return line;
}

int NoteLines::lineCount() const {
    if (document_->isEmpty()) {
        return 0;
    }
    const QTextBlock last = document_->lastBlock();
    const int lines = lineNumber(last);
    return last.length() == 1 && last != document_->firstBlock() ? lines - 1 : lines;
}

QTextBlock NoteLines::lineBlock(int line) const {
    if (!joined_) {
        return document_->findBlockByNumber(line - 1);
    }
    int number = 0;
    for (QTextBlock block = document_->firstBlock(); block.isValid(); block = block.next()) {
        if (!continuesLine(block) && ++number == line) {
            return block;
        }
    }
    return document_->lastBlock();
}

qsizetype NoteLines::characterCount(const QTextBlock& block) const {
    auto& [revision, count] = characterCounts_[block.fragmentIndex()];
    if (revision != block.revision() || count == 0) {
        revision = block.revision();
        count = platform::graphemeCount(block.text()) + 1;
    }
    return count - 1;
}

qsizetype NoteLines::column(int position) const {
    const QTextBlock block = document_->findBlock(position);
    qsizetype before = 0;
    for (QTextBlock each = lineStart(block); each != block; each = each.next()) {
        // The whitespace a joined block stands for is a character of the line.
        before += characterCount(each) + (joinedBy(each.next()).isNull() ? 0 : 1);
    }
    return before + columnAt(block.text(), position - block.position());
}

}  // namespace scrivloom
