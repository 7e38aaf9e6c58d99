// Note's documents put in place and aside: a long result built on a worker
// that takes the shown document's place, and the undo steps across such
// results (NoteSteps.h).
#include <QPointer>
#include <QTextDocument>
#include <algorithm>

#include "Application/Editor/DocumentBuild.h"
#include "Application/Editor/Note.h"
#include "Application/Editor/NoteMirror.h"
#include "Application/Editor/NoteSteps.h"
#include "Application/Editor/ScrivloomLayoutManager.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/FreedMemory.h"

namespace scrivloom {

DocumentBuild::Settings Note::buildSettings(const QString& lineBreak, bool mirrored) const {
    return {document_->documentMargin(),
            document_->defaultFont(),
            document_->defaultTextOption(),
            layout_->lineHeightMultiple,
            lineBreak,
            mirrored};
}

void Note::buildResult(const QString& current, const QString& text, const ChangedSpan& span) {
    const unsigned long long number = ++replacementsSliced_;
    pending_.emplace();
    pending_->text = text;
    pending_->number = number;
    pending_->current = current;
    pending_->span = span;
    pending_->place = placeShown ? placeShown() : std::nullopt;
    pending_->build = std::make_unique<DocumentBuild>(
        text, buildSettings(lineBreakOf(text), true), [note = QPointer<Note>(this), number] {
            if (note != nullptr && note->pending_ && note->pending_->number == number &&
                !note->pending_->stepping) {
                note->takeBuiltResult();
            }
        });
    emit replacementStarted();
}

void Note::takeBuiltResult() {
    pending_->stepping = true;
    DocumentBuild::Built built = pending_->build->take();
    const PendingReplacement pending = std::move(*pending_);
    pending_.reset();
    built.document->setParent(this);
    built.document->setUndoRedoEnabled(true);
    QTextDocument* before = document_;
    putInPlace(Document{built.document, built.layout, built.lines, built.mirror, pending.text, std::nullopt},
               pending.current,
               pending.place ? std::optional(pending.place->across(pending.span)) : std::nullopt);
    // Both steps are made before either goes in: the step to the result
    // clears what was left to redo in the document before, as an edit
    // would, and the documents those steps reached are let go of then,
    // which must not count the document before among them.
    auto* forth = new DocumentStep(this, before, document_, DocumentStep::Way::Forth);
    auto* back = new DocumentStep(this, document_, before, DocumentStep::Way::Back);
    before->appendUndoItem(forth);
    document_->appendUndoItem(back);
    letGoOfUnreached();
    emit replacementMade();
}

void Note::putInPlace(Document next, std::optional<QString> leftText, std::optional<ShownPlace> place) {
    Document left{document_, layout_, lines_, mirror_, std::move(leftText), std::nullopt};
    left.place = placeShown ? placeShown() : std::nullopt;
    left.replaced = replacedInDocument_;
    emit aboutToReplaceDocument();
    disconnect(document_, nullptr, this, nullptr);
    adopt(next);
    if (next.text) {
        known_.know(*next.text, textRevision());
    } else {
        readyTextSoon();
    }
    aside_.push_back(std::move(left));
    placeToShow_ = place ? place : next.place;
    emit documentReplaced();
    placeToShow_.reset();
    emit changed();
}

void Note::adopt(const Document& next) {
    document_ = next.document;
    layout_ = next.layout;
    lines_ = next.lines;
    mirror_ = next.mirror;
    replacedInDocument_ = next.replaced;
    connect(document_, &QTextDocument::contentsChange, this, &Note::documentChanged);
    // Another document holds another text: it is weighed anew.
    weighedBytes_.reset();
    connect(document_, &QTextDocument::contentsChanged, this, &Note::changed);
    // A number the note had before may be one this document has too.
    known_.beginEpoch(mirror_->revision());
}

void Note::stepAcross(QTextDocument* to, bool undo) {
    if (steppingAcross_) {
        return;
    }
    const auto found = std::find_if(aside_.begin(), aside_.end(),
                                    [to](const Document& document) { return document.document == to; });
    if (found == aside_.end()) {
        return;
    }
    Document next = std::move(*found);
    aside_.erase(found);
    // The other document's step across goes to the same side, so that its
    // history stands where it was left: the step back to this one to redo,
    // or to undo.
    steppingAcross_ = true;
    if (undo) {
        to->undo();
    } else {
        to->redo();
    }
    steppingAcross_ = false;
    const std::optional<ShownPlace> place = next.place;
    putInPlace(std::move(next), known_.at(textRevision()), place);
}

void Note::stepMade(DocumentStep* step) {
    steps_.push_back(step);
}

void Note::stepLetGo(const DocumentStep* step) {
    std::erase(steps_, step);
    letGoOfUnreached();
}

void Note::letGoOfUnreached() {
    std::vector<const QTextDocument*> reached{document_};
    for (std::size_t at = 0; at < reached.size(); ++at) {
        for (const DocumentStep* step : steps_) {
            if (step->from() == reached[at] &&
                std::find(reached.begin(), reached.end(), step->to()) == reached.end()) {
                reached.push_back(step->to());
            }
        }
    }
    std::vector<QTextDocument*> unreached;
    std::erase_if(aside_, [&](const Document& aside) {
        if (std::find(reached.begin(), reached.end(), aside.document) != reached.end()) {
            return false;
        }
        unreached.emplace_back(aside.document);
        return true;
    });
    letGo(std::move(unreached));
}

void Note::letGo(const std::vector<QTextDocument*>& letGoOf) {
    if (letGoOf.empty()) {
        return;
    }
    // The note goes first when it is let go itself, with its documents.
    const std::vector<QPointer<QTextDocument>> documents(letGoOf.begin(), letGoOf.end());
    // Letting go of a long note's document holds the window for tens of
    // milliseconds: not in the turn that shows a result or takes a key, but
    // in the next. No step reaches it again meanwhile: steps are only ever
    // let go or cut, and a new one starts from the document in place. Its
    // own steps, let go with it, ask for letGoOfUnreached() again.
    platform::Dispatch::main().async([documents] {
        for (const QPointer<QTextDocument>& document : documents) {
            delete document.data();
        }
        // A long note's document is mostly many small pieces, which the
        // allocator keeps unless told.
        platform::Dispatch::global().async([] { platform::returnFreedMemory(); });
    });
}

DocumentStep* Note::stepBack(const QTextDocument* from) const {
    const auto found = std::find_if(steps_.begin(), steps_.end(), [from](const DocumentStep* step) {
        return step->from() == from && step->leadsBack();
    });
    return found == steps_.end() ? nullptr : *found;
}

const Note::Document* Note::olderAside(const QTextDocument* newer) const {
    const DocumentStep* back = stepBack(newer);
    if (back == nullptr || back->to() == nullptr) {
        return nullptr;
    }
    const auto found = std::find_if(aside_.begin(), aside_.end(),
                                    [back](const Document& aside) { return aside.document == back->to(); });
    return found == aside_.end() ? nullptr : &*found;
}

qsizetype Note::heldBehind() const {
    qsizetype held = replacedInDocument_;
    for (const Document* older = olderAside(document_); older != nullptr;
         older = olderAside(older->document)) {
        held += older->document->characterCount() + older->replaced;
    }
    return held;
}

bool Note::giveBackOldest() {
    // The document shown is never given back: the step about to be made
    // goes in it, or leads back to it.
    const QTextDocument* newer = document_;
    const Document* oldest = olderAside(newer);
    if (oldest == nullptr) {
        return false;
    }
    while (const Document* older = olderAside(oldest->document)) {
        newer = oldest->document;
        oldest = older;
    }
    stepBack(newer)->cut();
    QTextDocument* givenBack = oldest->document;
    std::erase_if(aside_, [givenBack](const Document& aside) { return aside.document == givenBack; });
    letGo({givenBack});
    return true;
}

void Note::placeUndone(const ShownPlace& place) {
    placeUndone_ = PlaceUndone{place, document_, document_->revision()};
}

std::optional<ShownPlace> Note::takePlaceUndone() {
    const std::optional<PlaceUndone> undone = std::exchange(placeUndone_, std::nullopt);
    if (!undone || undone->document != document_ || undone->revision != document_->revision()) {
        return std::nullopt;
    }
    return undone->place;
}

}  // namespace scrivloom
