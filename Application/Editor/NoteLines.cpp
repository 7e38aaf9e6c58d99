#include "Application/Editor/NoteLines.h"

#include <QAbstractUndoItem>
#include <QTextDocument>

#include "Application/Editor/CursorStatus.h"
#include "Platform/Text/Graphemes.h"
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

// Whitespace where a line may be cut: the character after it starts a
// character of its own.
bool isCutPoint(QStringView line, qsizetype index) {
    if ((line[index] != u' ' && line[index] != u'\t') || index + 1 >= line.size()) {
        return false;
    }
    const QChar next = line[index + 1];
    return !next.isMark() && next.category() != QChar::Other_Format &&
           !(next.unicode() >= 0xFE00 && next.unicode() <= 0xFE0F);
}

// The format of a new line made from `format`'s block: neither joined nor
// with a break of its own.
QTextBlockFormat asLineStart(QTextBlockFormat format) {
    format.clearProperty(kJoinedByProperty);
    format.clearProperty(kBrokenByProperty);
    return format;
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

std::vector<qsizetype> longLineBreaks(QStringView line, qsizetype maxLength) {
    std::vector<qsizetype> breaks;
    qsizetype start = 0;
    while (line.size() - start > maxLength) {
        qsizetype cut = -1;
        for (qsizetype index = start + maxLength; index > start + maxLength / 2; --index) {
            if (isCutPoint(line, index)) {
                cut = index;
                break;
            }
        }
        for (qsizetype index = start + maxLength + 1; cut < 0 && index < line.size(); ++index) {
            if (isCutPoint(line, index)) {
                cut = index;
            }
        }
        if (cut < 0) {
            break;
        }
        breaks.push_back(cut);
        start = cut + 1;
    }
    return breaks;
}

NoteLines::NoteLines(QTextDocument* document) : document_(document) {}

void NoteLines::insert(QTextCursor& cursor, QStringView text) {
    cursor.beginEditBlock();
    const bool removes = cursor.hasSelection();
    cursor.removeSelectedText();
    const QTextBlockFormat lineFormat = asLineStart(cursor.blockFormat());
    // A block the document makes from the cursor's takes its format, so while
    // that one is joined or has a break of its own, every line is made here.
    bool madeHere = !joinedBy(cursor.block()).isNull() || !brokenBy(cursor.block()).isEmpty();
    qsizetype pending = 0;
    const auto insertUpTo = [&](qsizetype end) {
        if (end > pending) {
            cursor.insertText(text.sliced(pending, end - pending).toString());
        }
        pending = end;
    };
    for (qsizetype lineStart = 0;;) {
        qsizetype lineEnd = lineStart;
        while (lineEnd < text.size() && !platform::isNewlineScalar(text[lineEnd].unicode())) {
            ++lineEnd;
        }
        if (lineEnd - lineStart > kMaxBlockLength) {
            const QStringView line = text.sliced(lineStart, lineEnd - lineStart);
            for (const qsizetype cut : longLineBreaks(line, kMaxBlockLength)) {
                insertUpTo(lineStart + cut);
                QTextBlockFormat joined = lineFormat;
                joined.setProperty(kJoinedByProperty, int(line[cut].unicode()));
                cursor.insertBlock(joined);
                pending = lineStart + cut + 1;
                madeHere = true;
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
    if (removes || !text.isEmpty()) {
        document_->appendUndoItem(new UndoStepEnd);
    }
    cursor.endEditBlock();
}

void NoteLines::insertLineBreak(QTextCursor& cursor) {
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    cursor.insertBlock(asLineStart(cursor.blockFormat()));
    cursor.endEditBlock();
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
    if (joined_) {
        for (QTextBlock block = document_->findBlock(from).next(); block.isValid() && block.position() <= to;
             block = block.next()) {
            const QChar joining = joinedBy(block);
            if (!joining.isNull()) {
                text[block.position() - 1 - from] = joining;
            }
        }
    }
    if (otherBreaks_) {
        return withBreaks(text, from, to, lineBreak);
    }
    if (lineBreak.size() == 1) {
        text.replace(QChar::ParagraphSeparator, lineBreak[0]);
    } else {
        text.replace(QChar::ParagraphSeparator, lineBreak);
    }
    return text;
}

QString NoteLines::withBreaks(const QString& text, int from, int to, const QString& lineBreak) const {
    QString result;
    result.reserve(text.size() + text.size() / 8);
    qsizetype done = 0;
    for (QTextBlock block = document_->findBlock(from).next(); block.isValid() && block.position() <= to;
         block = block.next()) {
        const qsizetype separator = block.position() - 1 - from;
        if (text[separator] != QChar::ParagraphSeparator) {
            continue;  // a joined block's whitespace
        }
        const QString own = brokenBy(block);
        result += QStringView(text).sliced(done, separator - done);
        result += own.isEmpty() ? lineBreak : own;
        done = separator + 1;
    }
    result += QStringView(text).sliced(done);
    return result;
}

QChar NoteLines::joinedBy(const QTextBlock& block) {
    const QVariant joining = block.blockFormat().property(kJoinedByProperty);
    return joining.isValid() ? QChar(char16_t(joining.toInt())) : QChar();
}

QTextBlock NoteLines::lineStart(QTextBlock block) const {
    while (joined_ && block.previous().isValid() && !joinedBy(block).isNull()) {
        block = block.previous();
    }
    return block;
}

QTextBlock NoteLines::lineEnd(QTextBlock block) const {
    while (joined_ && block.next().isValid() && !joinedBy(block.next()).isNull()) {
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
        if (joinedBy(each).isNull()) {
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
        if (joinedBy(block).isNull() && ++number == line) {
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
        before += characterCount(each) + 1;
    }
    return before + columnAt(block.text(), position - block.position());
}

}  // namespace scrivloom
