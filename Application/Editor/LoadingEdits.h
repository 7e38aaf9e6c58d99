#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace scrivloom {

class NoteLines;

// The person's edits of a long note's first and last lines, made while a
// worker still builds the whole document (Note::load): the first document's
// undo history, kept as the texts its steps go between, so that the whole
// document, once built, takes the same edits as the same undo steps, with
// those undone left to redo. Without them a key typed then had to wait for
// the whole build (seconds for a note of tens of megabytes).
//
// The first document holds the note's first lines and, where the note is
// long enough, its last lines after them, the lines between still to come.
// Every edit kept here lies within one of the two parts (Note::takesEditAt),
// so each part is followed on its own: a place in the first lines' text is
// the same place in the whole note's, and one in the last lines' is that
// place after the lines between. A span that turns one of a part's texts
// into the next turns the whole note's at that place too. Spans are kept in
// the note's text (a "\r\n" two units), and made on a document at the
// note's offsets (NoteLines::positionOf). Main thread only; nothing here
// fails.
class LoadingEdits {
public:
    // `first`: the text of the first lines as loaded; `last`: that of the
    // last lines shown after them (empty: none), and `between` how many
    // offsets of the note (a line break one) lie between the two.
    LoadingEdits(QString first, QString last, qsizetype between);

    // Follows a change of the first document: its undo history now holds
    // `commands` commands (QTextDocument::availableUndoSteps), and `first`
    // and `last` are the texts of its two parts; `stepped` for an undo or a
    // redo, which goes back or forth to a text it had. An edit lets go of
    // what was left to redo: at the newest step's number of commands the
    // document joined it to that step (typing), at more it is a step of its
    // own, and at fewer the document took the newest steps back for good
    // (an edit refused as too large).
    void follow(int commands, bool stepped, const QString& first, const QString& last);

    // Whether the note differs from the text it was loaded with.
    bool changesText() const { return first_.shown != first_.loaded || last_.shown != last_.loaded; }
    // How many units the edits added to the note (fewer than none: took out).
    qsizetype lengthChange() const;
    // The whole note `whole`, as loaded, with the edits made: the text the
    // note holds now.
    QString appliedTo(const QString& whole) const;
    // The bytes the note takes in its file now (noteBytes), `whole` being the
    // note as loaded, without joining its parts.
    std::uint64_t bytesOf(const QString& whole) const;

    // Makes the steps again on the document of `lines`, whose text is the
    // whole note as loaded, each as one undo step, and undoes those the
    // first document has undone, to redo. A step that changed no text (a
    // format put back) makes none.
    void replay(NoteLines& lines) const;

private:
    // One of the two parts: its text as loaded and as shown now.
    struct Part {
        QString loaded;
        QString shown;
    };
    // Where a step replaced `removed` with `added` in one part.
    struct Change {
        bool last = false;
        qsizetype start = 0;
        QString removed;
        QString added;
    };
    // A step: its history's number of commands at its end, and its changes,
    // one per part it changed.
    struct Step {
        int commands = 0;
        std::vector<Change> changes;
    };
    // The number of commands after the first `count` steps.
    int commandsAfter(std::size_t count) const { return count == 0 ? 0 : steps_[count - 1].commands; }
    // The step that turns the parts' texts `first` and `last` into those
    // shown now, at `commands`.
    Step stepTo(int commands, const QString& first, const QString& last, const QString& shownFirst,
                const QString& shownLast) const;

    Part first_;
    Part last_;
    qsizetype between_ = 0;
    std::vector<Step> steps_;
    // How many steps are made; the rest are undone, to redo.
    std::size_t done_ = 0;
};

}  // namespace scrivloom
