#pragma once

#include <QFont>
#include <QString>
#include <QTextOption>
#include <functional>
#include <memory>

#include "Application/Editor/NoteLines.h"

class QTextCursor;
class QTextDocument;

namespace scrivloom {

class NoteMirror;
class ScrivloomLayoutManager;

// The lines NoteLines::lineCount() finds in a note that holds `text`: one
// more than its line breaks ("\r\n" one of them), but for a final one.
int linesOf(QStringView text);

// Where a piece of `text` that starts at `from` and takes about `length`
// units ends: after whole lines, so that a "\r\n" is never split in two
// breaks; a line longer than another piece is cut inside, but never inside
// a surrogate pair.
qsizetype pieceEnd(QStringView text, qsizetype from, qsizetype length);

// How much of a long text goes in at once, before a worker builds the
// whole: more than a screen holds.
constexpr qsizetype kFirstLoadLength = qsizetype(1) << 16;

// Where the first lines of `text` end: about kFirstLoadLength units in,
// after whole lines (pieceEnd).
qsizetype firstLinesEnd(QStringView text);

// Puts the first lines of `text` (up to firstLinesEnd) in at `cursor`; how
// many units that took.
qsizetype putFirstLines(NoteLines& lines, QTextCursor& cursor, QStringView text);

// Where the last lines of `text` start, which a long note shows after its
// first lines (ending at `firstEnd`) while the lines between are built, so
// that its end is there at once: about kFirstLoadLength units before the
// end, at the start of a line, after a line between. The text's size where
// there is no such place (a text too short to have lines between, first
// lines that end inside a line, a last line too long).
qsizetype lastLinesStart(QStringView text, qsizetype firstEnd);

// A document filled with a long text on a worker, so that the window goes on
// drawing and answering while a long note or preview goes in: filling the
// shown document a piece per turn of the main queue held the window for
// most of the load (6 s for 50 MB, the document taking each piece in, the
// mirror reading it back and the layout following it). The document is made
// with the shown one's margin, font, text options and line height, its lines
// put in as NoteLines puts them (long lines cut, other breaks remembered),
// and — for the note's own document — a NoteMirror made from the text
// itself, never read back out of the document; then it is handed to the
// main thread. Its lines get layouts only as a view shows them
// (ScrivloomLayoutManager::showInPlaceOf).
//
// Made, taken and let go on the main thread; the worker alone touches the
// document until it is done. take() waits for the worker when it is not done
// yet. A build let go before it was taken deletes its document on the main
// thread once the worker is done with it. Building cannot fail.
class DocumentBuild {
public:
    // What the document takes from the one it is to replace.
    struct Settings {
        qreal margin = 0;
        QFont font;
        QTextOption option;
        qreal lineHeightMultiple = 1;
        QString lineBreak;
        // Whether it gets a NoteMirror: the note's own document does, a
        // preview's does not.
        bool mirrored = false;
    };

    // The document built, on the main thread, without a parent and with its
    // undo history off; the caller owns it, and with it the layout and the
    // mirror (its children).
    struct Built {
        QTextDocument* document = nullptr;
        ScrivloomLayoutManager* layout = nullptr;
        NoteLines lines{nullptr};
        NoteMirror* mirror = nullptr;
    };

    // Starts building a document that holds `text`, for the main thread,
    // which is the thread that calls this. `ready` runs on the main queue
    // once it is built, unless it was taken or let go before.
    DocumentBuild(QString text, Settings settings, std::function<void()> ready);
    ~DocumentBuild();
    DocumentBuild(const DocumentBuild&) = delete;
    DocumentBuild& operator=(const DocumentBuild&) = delete;

    // The document, once the worker is done with it (waiting for it if need
    // be). Once only.
    Built take();

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace scrivloom
