/*
 * Records the edits made to the shown first and last parts of a note while its middle is still
 * loading, as steps keyed to a count of commands the caller passes. follow keeps the steps in line
 * with that count as it rises, falls or moves back over recorded steps. appliedTo and bytesOf
 * splice the shown parts around the loaded middle. replay repeats every step on the whole
 * document, one edit block each, then undoes the steps past the done position so they remain to be
 * redone.
 */
#include "Application/Editor/LoadingEdits.h"

#include <QTextCursor>
#include <QTextDocument>
#include <utility>

#include "Application/Editor/ChangedSpan.h"
#include "Application/Editor/KeyEdits.h"
#include "Application/Editor/NoteLines.h"
#include "Application/Editor/NoteSize.h"

namespace scrivloom {
namespace {

// The note's offset (NoteLines::offsetOf, where a line break counts as one)
// of `index` in `text`, a part of the note's text that starts a line: a
// "\r\n" before it is one.
qsizetype offsetIn(QStringView text, qsizetype index) {
    // Example: in "a\r\nb", index 3 ("b") counts one pair, so its note offset is 2. A pair split
    // by the index is not counted.
    qsizetype pairs = 0;
    for (qsizetype at = 1; at < index; ++at) {
        pairs += text[at] == u'\n' && text[at - 1] == u'\r' ? 1 : 0;
    }
    return index - pairs;
}

}  // namespace

LoadingEdits::LoadingEdits(QString first, QString last, qsizetype between)
    : first_{first, first}, last_{last, last}, between_(between) {}

LoadingEdits::Step LoadingEdits::stepTo(int commands, const QString& first, const QString& last,
                                        const QString& shownFirst, const QString& shownLast) const {
    Step step{commands, {}};
    const auto change = [&step](bool inLast, const QString& before, const QString& after) {
        if (before != after) {
            const ChangedSpan span = changedSpan(before, after);
            step.changes.push_back({inLast, span.start, before.sliced(span.start, span.removed),
                                    after.sliced(span.start, span.added)});
        }
    };
    change(false, first, shownFirst);
    change(true, last, shownLast);
    return step;
}

void LoadingEdits::follow(int commands, bool stepped, const QString& first, const QString& last) {
    std::size_t at = 0;
    // at becomes the first step after which commandsAfter reaches commands, or the end.
    while (at < steps_.size() && commandsAfter(at) < commands) {
        ++at;
    }
    const bool seen = commandsAfter(at) == commands;
    // A move to an already recorded count only moves the done position, and the later steps are
    // kept for redo.
    if (stepped && seen) {
        done_ = at;
    } else if (commands < commandsAfter(done_)) {
        steps_.resize(at);
        done_ = at;
    } else {
        // Otherwise the steps that could be redone are dropped. A new count starts a step from the
        // last shown texts; the same count with changed texts is joined to the newest step.
        steps_.resize(done_);
        if (commands > commandsAfter(done_)) {
            steps_.push_back(stepTo(commands, first_.shown, last_.shown, first, last));
            done_ = steps_.size();
        } else if (done_ > 0 && (first != first_.shown || last != last_.shown)) {
            // Joined to the newest step, which now goes from the texts before
            // it to these.
            Step& newest = steps_[done_ - 1];
            QString firstBefore = first_.shown;
            QString lastBefore = last_.shown;
            // A step holds at most one change per part, so undoing its changes in any order gives
            // the texts before the step.
            for (const Change& change : newest.changes) {
                (change.last ? lastBefore : firstBefore)
                    .replace(change.start, change.added.size(), change.removed);
            }
            newest = stepTo(commands, firstBefore, lastBefore, first, last);
        }
    }
    first_.shown = first;
    last_.shown = last;
}

qsizetype LoadingEdits::lengthChange() const {
    // Counted in UTF-16 units: a first part grown from 10 to 13 and a last part shrunk from 8 to 6
    // give 1.
    return first_.shown.size() - first_.loaded.size() + last_.shown.size() - last_.loaded.size();
}

QString LoadingEdits::appliedTo(const QString& whole) const {
    if (!changesText()) {
        return whole;
    }
    // The loaded middle is whatever lies in whole between the loaded first and last parts.
    const QStringView between = QStringView(whole).sliced(
        first_.loaded.size(), whole.size() - first_.loaded.size() - last_.loaded.size());
    QString applied;
    applied.reserve(first_.shown.size() + between.size() + last_.shown.size());
    applied.append(first_.shown);
    applied.append(between);
    applied.append(last_.shown);
    return applied;
}

std::uint64_t LoadingEdits::bytesOf(const QString& whole) const {
    const QStringView between = QStringView(whole).sliced(
        first_.loaded.size(), whole.size() - first_.loaded.size() - last_.loaded.size());
    // Each piece is counted on its own, so the spliced text is never built.
    return noteBytes(first_.shown) + noteBytes(between) + noteBytes(last_.shown);
}

void LoadingEdits::replay(NoteLines& lines) const {
    int undone = 0;
    // The parts' texts before each step, where its spans lie.
    QString first = first_.loaded;
    QString last = last_.loaded;
    for (std::size_t index = 0; index < steps_.size(); ++index) {
        const Step& step = steps_[index];
        // A step with no changes makes no edit block and is not undone.
        if (step.changes.empty()) {
            continue;
        }
        // A step that changed both parts is one step of the whole document
        // too: the edit blocks of its changes join.
        QTextCursor whole(lines.document());
        whole.beginEditBlock();
        for (const Change& change : step.changes) {
            QString& part = change.last ? last : first;
            // The last part starts after the first part's note length as it stands now, plus the
            // middle's. A step lists its first-part change before its last-part change, so this
            // count already includes that change.
            const qsizetype from = change.last ? offsetIn(first, first.size()) + between_ : 0;
            QTextCursor cursor(lines.document());
            // offsetIn turns UTF-16 indices in the part into note offsets, and positionOf turns
            // those into document positions.
            cursor.setPosition(lines.positionOf(from + offsetIn(part, change.start)));
            cursor.setPosition(lines.positionOf(from + offsetIn(part, change.start + change.removed.size())),
                               QTextCursor::KeepAnchor);
            editAndMend(lines, cursor,
                        [&lines, &change](QTextCursor& at) { lines.insert(at, change.added); });
            // The part now matches the document, so the spans of later steps line up with it.
            part.replace(change.start, change.removed.size(), change.added);
        }
        whole.endEditBlock();
        // Steps from done_ on count as undone: they are made here and then undone below, so the
        // document can redo them.
        undone += index >= done_ ? 1 : 0;
    }
    for (; undone > 0; --undone) {
        lines.document()->undo();
    }
}

}  // namespace scrivloom
