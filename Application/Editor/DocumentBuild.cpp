/*
 * Fills a QTextDocument with a long note's text on a worker and hands it to the main thread, and
 * finds where the first and last pieces of such a text end and start in whole lines. The
 * constructor queues build on the global queue, which stores its result in State under the mutex
 * and signals done. A main-queue task then either deletes an abandoned document or calls ready.
 * take waits on done, while the destructor marks the build abandoned and deletes a built document
 * nobody took; taken keeps that deletion to one.
 */
#include "Application/Editor/DocumentBuild.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "Application/Editor/NoteMirror.h"
#include "Application/Editor/ScrivloomLayoutManager.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Text/Lines.h"

namespace scrivloom {

int linesOf(QStringView text) {
    if (text.isEmpty()) {
        return 0;
    }
    qsizetype breaks = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A \r counts only when no \n follows it, so "a\r\nb" has one break and two lines, and a
        // text ending in a break gets no extra line.
        if (platform::isNewlineScalar(text[i].unicode()) &&
            !(text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')) {
            ++breaks;
        }
    }
    return int(platform::isNewlineScalar(text.back().unicode()) ? breaks : breaks + 1);
}

qsizetype pieceEnd(QStringView text, qsizetype from, qsizetype length) {
    qsizetype end = std::min(text.size(), from + length);
    if (end < text.size()) {
        // Looks up to another `length` units past the nominal end for a break: with length 10 from
        // 0 and a break at 14, the piece ends at 15, or at 16 after "\r\n".
        const qsizetype limit = std::min(text.size(), end + length);
        qsizetype at = end;
        while (at < limit && !platform::isNewlineScalar(text[at].unicode())) {
            ++at;
        }
        if (at < limit) {
            end = at + (text[at] == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n' ? 2 : 1);
        } else if (text[end - 1].isHighSurrogate()) {
            --end;
        }
    }
    return end;
}

qsizetype firstLinesEnd(QStringView text) {
    return pieceEnd(text, 0, kFirstLoadLength);
}

qsizetype putFirstLines(NoteLines& lines, QTextCursor& cursor, QStringView text) {
    const qsizetype first = firstLinesEnd(text);
    lines.insert(cursor, text.first(first));
    return first;
}

qsizetype lastLinesStart(QStringView text, qsizetype firstEnd) {
    const auto isBreak = [&text](qsizetype at) { return platform::isNewlineScalar(text[at].unicode()); };
    if (firstEnd == 0 || !isBreak(firstEnd - 1)) {
        return text.size();
    }
    // A "\r\n" is one break: a line starts after both.
    for (qsizetype at = std::max(firstEnd, text.size() - kFirstLoadLength); at + 1 < text.size(); ++at) {
        // Returns the unit after the first break at or past max(firstEnd, size −
        // kFirstLoadLength), skipping a \r that a \n follows. at + 1 < size keeps the start before
        // the text's end.
        if (isBreak(at) && !(text[at] == u'\r' && text[at + 1] == u'\n')) {
            return at + 1;
        }
    }
    return text.size();
}

struct DocumentBuild::State {
    std::mutex mutex;
    std::condition_variable done;
    bool built = false;
    // The owner took the document, or let the build go without it.
    bool taken = false;
    bool abandoned = false;
    Built result;
};

namespace {

DocumentBuild::Built build(const QString& text, const DocumentBuild::Settings& settings, QThread* main) {
    auto* document = new QTextDocument;
    document->setUndoRedoEnabled(false);
    document->setDocumentMargin(settings.margin);
    document->setDefaultFont(settings.font);
    document->setDefaultTextOption(settings.option);
    auto* layout = new ScrivloomLayoutManager(document);
    layout->lineHeightMultiple = settings.lineHeightMultiple;
    document->setDocumentLayout(layout);
    NoteLines lines(document);
    lines.setLineBreak(settings.lineBreak);
    QTextCursor cursor(document);
    lines.insert(cursor, text);
    NoteMirror* mirror =
        settings.mirrored ? new NoteMirror(document, &NoteLines::separatorText, text, lines) : nullptr;
    // Moved while the worker still owns them, so that the main thread may use them once taken.
    lines.moveToThread(main);
    document->moveToThread(main);
    return {document, layout, lines, mirror};
}

}  // namespace

DocumentBuild::DocumentBuild(QString text, Settings settings, std::function<void()> ready)
    : state_(std::make_shared<State>()) {
    // Taken here, on the main thread: a build let go may still be running
    // when the program ends, after the application object is gone.
    platform::Dispatch::global().async([state = state_, text = std::move(text),
                                        settings = std::move(settings), ready = std::move(ready),
                                        main = QThread::currentThread()]() mutable {
        Built built = build(text, settings, main);
        // The note's text is the note's alone once the document is built:
        // whoever takes it anew lets the one read go.
        text = QString();
        {
            const std::lock_guard lock(state->mutex);
            state->result = std::move(built);
            state->built = true;
        }
        // Notified after the lock is released; take waits for built.
        state->done.notify_all();
        // The document lives on the main thread now, and is let go there
        // when nobody took it.
        platform::Dispatch::main().async([state, ready] {
            // Runs on the main thread, as the destructor and take do, so taken and abandoned are
            // read here without the lock.
            if (state->abandoned && !state->taken) {
                state->taken = true;
                delete state->result.document;
            } else if (!state->taken && ready) {
                ready();
            }
        });
    });
}

DocumentBuild::~DocumentBuild() {
    const std::lock_guard lock(state_->mutex);
    state_->abandoned = true;
    if (state_->built && !state_->taken) {
        state_->taken = true;
        delete state_->result.document;
    }
}

DocumentBuild::Built DocumentBuild::take() {
    std::unique_lock lock(state_->mutex);
    // Blocks the main thread until the worker has stored its result.
    state_->done.wait(lock, [this] { return state_->built; });
    state_->taken = true;
    return std::exchange(state_->result, Built{});
}

}  // namespace scrivloom
