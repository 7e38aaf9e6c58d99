#pragma once

#include <QAbstractUndoItem>
#include <QPointer>

#include "Application/Editor/ShownPlace.h"

class QTextDocument;

namespace scrivloom {

class Note;

// Steps of the note's undo history that edit no text of the document whose
// history holds them (QTextDocument::appendUndoItem: that history owns
// them, and the note owns the document). Main thread only.

// The step between two of the note's documents. A long result built aside
// takes the place of the note's document: the document it leaves (`from`)
// keeps a step to the result (`to`) as its last, and the result a step back
// as its first. Undoing the result's first step puts the document before
// back in place, redoing the last step of that one the result again (Note
// does both, and moves the other document's step across with it). The note
// keeps every document some step still reaches and lets go of the others:
// a step let go (typing after an undo drops the redo side, a replacement
// past the undo budget the history before it) tells it to look.
class DocumentStep final : public QAbstractUndoItem {
public:
    DocumentStep(Note* note, QTextDocument* from, QTextDocument* to);
    ~DocumentStep() override;
    void undo() override;
    void redo() override;

    QTextDocument* from() const { return from_; }
    QTextDocument* to() const { return to_; }

private:
    // Gone while the note itself is let go, with its documents.
    QPointer<Note> note_;
    QTextDocument* from_;
    QTextDocument* to_;
};

// Where the note was shown before a replacement, the first part of its undo
// step: an undo of the replacement shows the note there again
// (Note::takePlaceUndone), where the document alone would leave the caret
// where its last piece put the text back.
class PlaceStep final : public QAbstractUndoItem {
public:
    PlaceStep(Note* note, const ShownPlace& place) : note_(note), place_(place) {}
    void undo() override;
    void redo() override {}

private:
    Note* note_;
    ShownPlace place_;
};

}  // namespace scrivloom
