#include "Application/Editor/LoadingEdits.h"

#include <QTextCursor>
#include <QTextDocument>
#include <utility>

#include "Application/Editor/ChangedSpan.h"
#include "Application/Editor/KeyEdits.h"
#include "Application/Editor/NoteLines.h"

namespace scrivloom {
namespace {

// The note's offset (NoteLines::offsetOf, where a line break counts as one)
// of `index` in `text`, the note's text: a "\r\n" before it is one.
qsizetype offsetIn(QStringView text, qsizetype index) {
    qsizetype pairs = 0;
    for (qsizetype at = 1; at < index; ++at) {
        pairs += text[at] == u'\n' && text[at - 1] == u'\r' ? 1 : 0;
    }
    return index - pairs;
}

}  // namespace

LoadingEdits::LoadingEdits(QString loaded) : loaded_(std::move(loaded)), shown_(loaded_) {}

LoadingEdits::Step LoadingEdits::stepBetween(int commands, const QString& before, const QString& after) {
    const ChangedSpan span = changedSpan(before, after);
    return {commands, span.start, before.sliced(span.start, span.removed),
            after.sliced(span.start, span.added)};
}

void LoadingEdits::follow(int commands, bool stepped, const QString& shown) {
    std::size_t at = 0;
    while (at < steps_.size() && commandsAfter(at) < commands) {
        ++at;
    }
    const bool seen = commandsAfter(at) == commands;
    if (stepped && seen) {
        done_ = at;
    } else if (commands < commandsAfter(done_)) {
        steps_.resize(at);
        done_ = at;
    } else {
        steps_.resize(done_);
        if (commands > commandsAfter(done_)) {
            steps_.push_back(stepBetween(commands, shown_, shown));
            done_ = steps_.size();
        } else if (done_ > 0 && shown != shown_) {
            // Joined to the newest step, which now goes from the text before
            // it to this one.
            Step& newest = steps_[done_ - 1];
            const QString before = QString(shown_).replace(newest.start, newest.added.size(), newest.removed);
            newest = stepBetween(commands, before, shown);
        }
    }
    shown_ = shown;
}

QString LoadingEdits::appliedTo(const QString& whole) const {
    if (!changesText()) {
        return whole;
    }
    QString applied;
    applied.reserve(shown_.size() + whole.size() - loaded_.size());
    applied.append(shown_);
    applied.append(QStringView(whole).sliced(loaded_.size()));
    return applied;
}

void LoadingEdits::replay(NoteLines& lines) const {
    int undone = 0;
    // The first lines' text before each step, where its span lies.
    QString before = loaded_;
    for (std::size_t index = 0; index < steps_.size(); ++index) {
        const Step& step = steps_[index];
        if (step.removed.isEmpty() && step.added.isEmpty()) {
            continue;
        }
        QTextCursor cursor(lines.document());
        cursor.setPosition(lines.positionOf(offsetIn(before, step.start)));
        cursor.setPosition(lines.positionOf(offsetIn(before, step.start + step.removed.size())),
                           QTextCursor::KeepAnchor);
        editAndMend(lines, cursor, [&lines, &step](QTextCursor& at) { lines.insert(at, step.added); });
        before.replace(step.start, step.removed.size(), step.added);
        undone += index >= done_ ? 1 : 0;
    }
    for (; undone > 0; --undone) {
        lines.document()->undo();
    }
}

}  // namespace scrivloom
