/*
 * Each step registers with the note when made and tells it when let go; undo and redo both pass
 * the step's `to` document to Note::stepAcross, flagged by direction.
 */
#include "Application/Editor/NoteSteps.h"

#include "Application/Editor/Note.h"

namespace scrivloom {

DocumentStep::DocumentStep(Note* note, QTextDocument* from, QTextDocument* to, Way way)
    : note_(note), from_(from), to_(to), way_(way) {
    note->stepMade(this);
}

DocumentStep::~DocumentStep() {
    // The QPointer is null once the note is gone.
    if (note_ != nullptr) {
        note_->stepLetGo(this);
    }
}

void DocumentStep::undo() {
    note_->stepAcross(to_, true);
}

void DocumentStep::redo() {
    note_->stepAcross(to_, false);
}

void PlaceStep::undo() {
    note_->placeUndone(place_);
}

}  // namespace scrivloom
