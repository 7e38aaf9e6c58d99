#pragma once

#include <QString>
#include <cstddef>
#include <vector>

namespace scrivloom {

class NoteLines;

// The person's edits of a long note's first lines, made while a worker still
// builds the whole document (Note::load): the first document's undo history,
// kept as the texts its steps go between, so that the whole document, once
// built, takes the same edits as the same undo steps, with those undone left
// to redo. Without them a key typed then had to wait for the whole build
// (seconds for a note of tens of megabytes).
//
// The first lines are the start of the note, and every edit kept here lies
// within them (Note::takesEditAt): a place in their text is the same place
// in the whole note's, and a span that turns one of their texts into the
// next turns the whole note's too. Spans are kept in the note's text (a
// "\r\n" two units), and made on a document at the note's offsets
// (NoteLines::positionOf). Main thread only; nothing here fails.
class LoadingEdits {
public:
    // `loaded`: the text of the first lines as loaded.
    explicit LoadingEdits(QString loaded);

    // Follows a change of the first document: its undo history now holds
    // `commands` commands (QTextDocument::availableUndoSteps), and `shown`
    // is its text; `stepped` for an undo or a redo, which goes back or forth
    // to a text it had. An edit lets go of what was left to redo: at the
    // newest step's number of commands the document joined it to that step
    // (typing), at more it is a step of its own, and at fewer the document
    // took the newest steps back for good (an edit refused as too large).
    void follow(int commands, bool stepped, const QString& shown);

    // The first document's text now.
    const QString& shown() const { return shown_; }
    // Whether the first lines differ from the text they were loaded with.
    bool changesText() const { return shown_ != loaded_; }
    // How many units of the note the first lines held when loaded.
    qsizetype loadedLength() const { return loaded_.size(); }
    // The whole note `whole`, as loaded, with the edits made: the text the
    // note holds now.
    QString appliedTo(const QString& whole) const;

    // Makes the steps again on the document of `lines`, whose text starts
    // with the first lines as loaded, each as one undo step, and undoes
    // those the first document has undone, to redo. A step that changed no
    // text (a format put back) makes none.
    void replay(NoteLines& lines) const;

private:
    // A step: its history's number of commands at its end, and where it
    // replaced `removed` with `added`.
    struct Step {
        int commands = 0;
        qsizetype start = 0;
        QString removed;
        QString added;
    };
    // The number of commands after the first `count` steps.
    int commandsAfter(std::size_t count) const { return count == 0 ? 0 : steps_[count - 1].commands; }
    // The step from `before` to `after`, at `commands`.
    static Step stepBetween(int commands, const QString& before, const QString& after);

    QString loaded_;
    std::vector<Step> steps_;
    // How many steps are made; the rest are undone, to redo.
    std::size_t done_ = 0;
    QString shown_;
};

}  // namespace scrivloom
