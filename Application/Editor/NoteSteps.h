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
// a step let go (typing after an undo drops the redo side) tells it to look.
// Past the undo budget the note gives back the oldest document an undo
// reaches and cuts the step back to it: that step does nothing from then on,
// and the note does not offer it (Note::isUndoAvailable).
class DocumentStep final : public QAbstractUndoItem {
public:
    // Whether the step leads to the document before (the result's first
    // step) or to the result (the last step of the document before).
    enum class Way { Forth, Back };
    DocumentStep(Note* note, QTextDocument* from, QTextDocument* to, Way way);
    ~DocumentStep() override;
    void undo() override;
    void redo() override;

    QTextDocument* from() const { return from_; }
    // Nothing once the step is cut.
    QTextDocument* to() const { return to_; }
    bool leadsBack() const { return way_ == Way::Back; }
    // The document it leads to is given back.
    void cut() { to_ = nullptr; }

private:
    // Gone while the note itself is let go, with its documents.
    QPointer<Note> note_;
    QTextDocument* from_;
    QTextDocument* to_;
    Way way_;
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
