#include "Application/Editor/Note.h"

#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>

#include "Application/Commands/CommandHistory.h"
#include "Application/Editor/ChangedSpan.h"
#include "Application/Editor/DocumentBuild.h"
#include "Application/Editor/NoteMirror.h"
#include "Application/Editor/NoteReplacement.h"
#include "Application/Editor/NoteSteps.h"
#include "Application/Editor/ScrivloomLayoutManager.h"
#include "Platform/Foundation/Dispatch.h"

namespace scrivloom {
namespace {

// Where `shown` says the note is shown now, if it is asked.
std::optional<ShownPlace> askedPlace(const std::function<std::optional<ShownPlace>()>& shown) {
    return shown ? shown() : std::nullopt;
}

}  // namespace

const QString Note::kRearrangingRefusal = QStringLiteral(
    "The paragraphs of the note are being rearranged, so the note was left as it is. "
    "Try again once the new order is saved or cancelled.");
const QString Note::kPreviewRefusal = QStringLiteral(
    "An earlier text from the history is shown in place of the note, so the note was left as it is. "
    "Close the history list first.");

const QString Note::kOpenedFileTitle = QStringLiteral("Opened File");
const QString Note::kNewTextTitle = QStringLiteral("New Text");
const QString Note::kOutsideTextTitle = QStringLiteral("Text from Another Program");
const QString Note::kRecognizedTextTitle = QStringLiteral("Recognized Text");

Note::Note(QObject* parent) : QObject(parent) {
    document_ = new QTextDocument(this);
    layout_ = new ScrivloomLayoutManager(document_);
    document_->setDocumentLayout(layout_);
    lines_ = NoteLines(document_);
    mirror_ = new NoteMirror(document_, &NoteLines::separatorText);
    connect(document_, &QTextDocument::contentsChange, this, &Note::documentChanged);
    connect(document_, &QTextDocument::contentsChanged, this, &Note::changed);
}

Note::~Note() = default;

// ----- Reading

QString Note::text() const {
    const_cast<Note*>(this)->finishLoading();
    // The text of a replacement being made is the note's already, and the
    // readers that come by the clock (the save, the statistics) need not
    // wait for it.
    if (pending_) {
        return pending_->text;
    }
    if (std::optional<QString> known = known_.at(textRevision())) {
        return *known;
    }
    // The document is mirrored piece by piece already: joining the pieces
    // costs a copy, where reading the document block by block costs several
    // times that (90 ms on 10 MB, at the start of a first command). The
    // pieces share the joined text from then on.
    const QString text = mirror_->text(lineBreak());
    const_cast<KnownText&>(known_).know(text, textRevision());
    return text;
}

bool Note::holdsText() const {
    return !loading_ && (pending_ || known_.at(textRevision()));
}

QString Note::textIn(qsizetype start, qsizetype length) const {
    // A range of the first or the last lines of a text still loading is
    // read from them.
    if (!loading_ || !showsRange(start, length)) {
        const_cast<Note*>(this)->finishPuttingIn();
    }
    const int from = positionOf(start);
    const int to = positionOf(start + length);
    // The whole note (its figures are measured at once) is the text the
    // note holds already, where joining its blocks one by one costs a tenth
    // of a second on 10 MB.
    if (from == 0 && to >= document_->characterCount() - 1) {
        return text();
    }
    return lines_.text(from, to, lineBreak());
}

QString Note::copyOf(int from, int to) const {
    const bool whole = from == 0 && to >= document_->characterCount() - 1;
    if (whole && lineBreak() == u"\n" && !lines_.hasOtherBreaks()) {
        return text();
    }
    return lines_.text(from, to, QStringLiteral("\n"));
}

qsizetype Note::length() const {
    if (pending_) {
        return pending_->text.size();
    }
    if (loading_) {
        return loading_->text.size() + (loading_->edits ? loading_->edits->lengthChange() : 0);
    }
    return lines_.offsetOf(document_->characterCount() - 1);
}

NoteSnapshot Note::snapshot() const {
    // The document holds the old text and the new in part until all is in,
    // and a loading one the first lines of the text that is the note.
    if (pending_) {
        return NoteSnapshot(pending_->text);
    }
    if (loading_) {
        return NoteSnapshot(loading_->edits ? loading_->edits->appliedTo(loading_->text) : loading_->text);
    }
    return mirror_->snapshot(lineBreak());
}

unsigned long long Note::revision() const {
    return previewShown_ ? (1ULL << 63) | previewsShown_ : textRevision();
}

unsigned long long Note::textRevision() const {
    // The text of a replacement being made is the note's already: the
    // number is the one the note has once it is made.
    // The mirror's revision, not the document's: inside an edit block the
    // document has counted the edit before it has made it.
    return pending_ ? known_.nextEpoch() : known_.revision(mirror_->revision());
}

void Note::documentChanged(int, int, int added) {
    unitsPutInSince_ += std::uint64_t(added);
    followLoadingEdit();
    readyTextSoon();
}

bool Note::surelyFits(qsizetype moreUnits) const {
    if (!weighedBytes_) {
        return !mayExceed(length() + moreUnits, largestText);
    }
    return *weighedBytes_ + 3 * (unitsPutInSince_ + std::uint64_t(moreUnits)) <= largestText;
}

void Note::readyTextSoon() {
    // A load or a replacement in slices edits the document piece by piece;
    // each knows the text once it is whole.
    if (loading_ || pending_ || document_->characterCount() < kTextReadyLength) {
        return;
    }
    const unsigned long long readying = known_.askReadying();
    platform::Dispatch::main().asyncAfter(kTextReadyDelay, [note = QPointer<Note>(this), readying] {
        if (note != nullptr && note->known_.isLatestReadying(readying)) {
            note->readyText();
        }
    });
}

void Note::readyText() {
    if (holdsText()) {
        return;
    }
    const unsigned long long taken = textRevision();
    platform::Dispatch::global().async(
        [note = QPointer<Note>(this), taken, snapshot = mirror_->snapshot(lineBreak())]() mutable {
            QString text = snapshot.text();
            // Handed on, not copied: the worker's job is let go some time
            // after it ran, and a copy left in it would keep the text before
            // alive beside the one taken anew.
            platform::Dispatch::main().async([note, taken, snapshot = std::move(snapshot),
                                              text = std::move(text)] {
                if (note != nullptr && !note->pending_ && !note->loading_ && note->textRevision() == taken) {
                    note->know(text, &snapshot);
                }
            });
        });
}

// ----- The hold

std::optional<QString> Note::refusal() const {
    if (held_) {
        return kRearrangingRefusal;
    }
    if (previewShown_) {
        return kPreviewRefusal;
    }
    return std::nullopt;
}

void Note::setPreviewShown(bool shown) {
    previewShown_ = shown;
    previewsShown_ += shown ? 1 : 0;
}

void Note::hold() {
    held_ = true;
    emit heldChanged(true);
}

void Note::release(const std::optional<QString>& order) {
    held_ = false;
    emit heldChanged(false);
    if (order) {
        replaceAll(*order);
    }
}

// ----- Edits

std::optional<QString> Note::insert(const QString& text, platform::TextRange range) {
    if (held_) {
        return kRearrangingRefusal;
    }
    finishPuttingIn();
    if (mayExceed(length() + text.size(), largestText)) {
        const QString current = this->text();
        if (auto refused = oversizeRefusal(current, textIn(range.location, range.length), text)) {
            return refused;
        }
    }
    const int end = document_->characterCount() - 1;
    QTextCursor cursor(document_);
    cursor.setPosition(std::clamp(lines_.positionOf(range.location), 0, end));
    cursor.setPosition(std::clamp(lines_.positionOf(range.end()), 0, end), QTextCursor::KeepAnchor);
    lines_.insert(cursor, text);
    emit caretPlaced(cursor.position());
    return std::nullopt;
}

std::optional<QString> Note::replaceAll(const QString& text) {
    // A restore or a new order of paragraphs put the whole of a long note in
    // at once, holding the window for as long as the document took it, and
    // counted all of it against the undo budget even where nothing moved.
    const QString current = this->text();
    if (held_) {
        return kRearrangingRefusal;
    }
    if (auto refused = oversizeRefusal(current, current, text)) {
        return refused;
    }
    if (text != current) {
        replaceChangedText(current, text);
    }
    return std::nullopt;
}

std::optional<QString> Note::replaceChanged(const QString& current, const QString& text) {
    if (held_) {
        return kRearrangingRefusal;
    }
    if (auto refused = oversizeRefusal(current, current, text)) {
        return refused;
    }
    replaceChangedText(current, text);
    return std::nullopt;
}

std::optional<QString> Note::replaceWhole(const QString& text) {
    if (held_) {
        return kRearrangingRefusal;
    }
    if (mayExceed(text.size(), largestText)) {
        const QString current = this->text();
        if (auto refused = oversizeRefusal(current, current, text)) {
            return refused;
        }
    }
    replaceWholeText(text);
    return std::nullopt;
}

std::optional<QString> Note::oversizeRefusal(QStringView current, QStringView removed,
                                             QStringView added) const {
    if (!mayExceed(current.size() - removed.size() + added.size(), largestText)) {
        return std::nullopt;
    }
    // Counted once when the whole note is replaced.
    const std::uint64_t before = noteBytes(current);
    const std::uint64_t taken = removed.size() == current.size() ? before : noteBytes(removed);
    const std::uint64_t after = before - taken + noteBytes(added);
    if (after <= largestText || after <= before) {
        return std::nullopt;
    }
    return oversizeChangeRefusal(after, largestText);
}

std::optional<QString> Note::replaceFromOutside(const QString& text, const QString& title) {
    const QString before = this->text();
    if (auto refused = replaceChanged(before, text)) {
        return refused;
    }
    recordNoteChange(title, before, text);
    return std::nullopt;
}

// ----- Undo, and replacements made in slices

qsizetype Note::heldForUndo() const {
    qsizetype held = replacedInDocument_;
    for (const Document& aside : aside_) {
        held += aside.document->characterCount() + aside.replaced;
    }
    return held;
}

bool Note::makeRoomFor(qsizetype replaced, bool builtAside) {
    // A step made in the document shown is given back only with that
    // document, and every other step made in it with it: one that would take
    // what it holds past its share is built aside instead, which puts the
    // document shown aside whole, to be given back on its own later.
    if (!builtAside && replacedInDocument_ + replaced > wholeTextUndoBudget / kInPlaceShares) {
        builtAside = true;
    }
    // A result built aside holds the document before it, whole, for the undo.
    const qsizetype step = builtAside ? document_->characterCount() : replaced;
    while (heldBehind() + step > wholeTextUndoBudget && giveBackOldest()) {
    }
    if (!builtAside) {
        replacedInDocument_ += replaced;
    }
    return builtAside;
}

void Note::replaceWholeText(const QString& text) {
    // The pieces still to come would go after the replacement.
    finishPuttingIn();
    if (makeRoomFor(document_->characterCount() + text.size(), false)) {
        const QString current = this->text();
        buildResult(current, text, changedSpan(current, text));
        return;
    }
    NoteReplacement(NoteReplacement::Kind::Whole, {}, text, {}, this, askedPlace(placeShown)).step(lines_);
    know(text);
}

void Note::replaceChangedText(const QString& current, const QString& text) {
    finishPuttingIn();
    const bool whole = lineBreakOf(text) != lineBreak();
    const ChangedSpan span = changedSpan(current, text);
    const qsizetype replaced = whole ? document_->characterCount() + text.size() : span.removed + span.added;
    if (makeRoomFor(replaced, replaced >= builtFrom && (whole || 2 * span.removed >= current.size()))) {
        buildResult(current, text, span);
        return;
    }
    auto replacement = std::make_unique<NoteReplacement>(
        whole ? NoteReplacement::Kind::Whole : NoteReplacement::Kind::ChangedSpan, current, text, span, this,
        askedPlace(placeShown));
    if (replaced < slicedFrom) {
        replacement->step(lines_);
        know(text);
        return;
    }
    pending_.emplace();
    pending_->text = text;
    pending_->number = ++replacementsSliced_;
    pending_->replacement = std::move(replacement);
    emit replacementStarted();
    // The first slice too waits for the next turn: this one has compared
    // the two texts already, and a result that lands also ends its run.
    QTimer::singleShot(0, this, [this, number = pending_->number] { replaceNextSlice(number); });
}

void Note::replaceNextSlice(unsigned long long number) {
    if (!pending_ || pending_->number != number) {
        return;
    }
    pending_->stepping = true;
    const bool done = pending_->replacement->step(lines_, sliceUnits);
    pending_->stepping = false;
    if (done) {
        endReplacement();
        return;
    }
    // After the window has drawn the slice and answered what came meanwhile.
    QTimer::singleShot(0, this, [this, number] { replaceNextSlice(number); });
}

void Note::endReplacement() {
    const QString text = pending_->text;
    pending_.reset();
    // The number the note was given while the slices were made holds from
    // here on.
    known_.beginEpoch(mirror_->revision());
    know(text);
    emit replacementMade();
}

void Note::finishReplacement() const {
    // A slice going in moves the caret, which tells whoever follows the
    // selection, who reads the note: finishing from there would step the
    // replacement inside its own step and end it under the caller.
    if (!pending_ || pending_->stepping) {
        return;
    }
    // Reading or editing the note finishes what the slices have left, or
    // takes the result built aside.
    auto* self = const_cast<Note*>(this);
    if (pending_->build) {
        self->takeBuiltResult();
        return;
    }
    self->pending_->stepping = true;
    self->pending_->replacement->step(self->lines_);
    self->pending_->stepping = false;
    self->endReplacement();
}

void Note::clearUndoHistory() {
    finishReplacement();
    document_->clearUndoRedoStacks();
}

bool Note::isUndoAvailable() const {
    if (pending_) {
        return true;
    }
    // The first step of a document whose document before was given back
    // leads nowhere: an undo that would only take that step is none.
    const DocumentStep* back = stepBack(document_);
    const int cut = back != nullptr && back->to() == nullptr ? 1 : 0;
    return document_->isUndoAvailable() && document_->availableUndoSteps() > cut;
}

bool Note::isRedoAvailable() const {
    return !pending_ && document_->isRedoAvailable();
}

std::optional<QString> Note::undoGivenBack() const {
    const DocumentStep* back = stepBack(document_);
    if (isUndoAvailable() || back == nullptr || back->to() != nullptr) {
        return std::nullopt;
    }
    // The budget counts UTF-16 units, which a person reads as characters;
    // a figure rounded to millions reads at a glance.
    constexpr qsizetype kMillion = 1'000'000;
    const QString budget = wholeTextUndoBudget >= kMillion
                               ? QStringLiteral("about %1 million").arg(wholeTextUndoBudget / kMillion)
                               : QString::number(wholeTextUndoBudget);
    return QStringLiteral(
               "Nothing more can be undone: the earlier steps were let go, because undo keeps at "
               "most %1 characters of the texts that whole-note changes replaced.")
        .arg(budget);
}

void Note::expectInsertion(const NoteLines& lines, int position, const QString& text, qsizetype from,
                           qsizetype length) {
    if (mirror_ != nullptr && mirror_->parent() == lines.document()) {
        mirror_->expectInsertion(position, text, from, length, lines.lineBreak());
    }
}

void Note::know(const QString& text, const NoteSnapshot* joinedFrom) {
    known_.know(text, textRevision());
    // Else the copy that follows the document would hold a second text
    // beside it.
    mirror_->share(text, lineBreak(), joinedFrom);
}

void Note::finishPuttingIn() {
    // At most one of the two is under way: each finishes the other before
    // it starts.
    finishLoading();
    finishReplacement();
}

}  // namespace scrivloom
