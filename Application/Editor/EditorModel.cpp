#include "Application/Editor/EditorModel.h"

#include <algorithm>

#include "Application/Editor/Note.h"

namespace scrivloom {

using platform::Dispatch::main;

std::shared_ptr<EditorModel> EditorModel::make(Note& note, EditorSurface& surface, SaveFunction save,
                                               KeepFunction keep, bool savesToNote) {
    return std::shared_ptr<EditorModel>(
        new EditorModel(note, surface, std::move(save), std::move(keep), savesToNote));
}

EditorModel::EditorModel(Note& note, EditorSurface& surface, SaveFunction save, KeepFunction keep,
                         bool savesToNote)
    : note_(&note),
      surface_(&surface),
      save_(std::move(save)),
      keep_(std::move(keep)),
      savesToNote_(savesToNote) {}

void EditorModel::detach() {
    if (dirtyTimer_) {
        dirtyTimer_->cancel();
        dirtyTimer_.reset();
        save();
    }
    surface_ = nullptr;
    note_ = nullptr;
    if (summaryTimer_) {
        summaryTimer_->cancel();
    }
}

void EditorModel::load(const QString& text, std::function<void()> loaded) {
    if (surface_ == nullptr) {
        return;
    }
    loading_ = true;
    note_->load(text, [weak = weak(), loaded = std::move(loaded)] {
        if (auto model = weak.lock()) {
            model->loading_ = false;
        }
        if (loaded) {
            loaded();
        }
    });
}

void EditorModel::start() {
    // The first figures come at once: waiting a tick for them kept the window
    // changing a second after every opening, an empty note's too.
    main().async([weak = weak()] {
        if (auto model = weak.lock(); model && model->surface_ && !model->figuresHanded_) {
            model->showWholeTextStatistics();
        }
    });
    summaryTimer_ = platform::Dispatch::scheduleTimer(main(), kStatisticsInterval, true, [weak = weak()] {
        auto model = weak.lock();
        if (!model || !model->summaryIsDirty_ || model->surface_ == nullptr) {
            return;
        }
        const bool typing = platform::Dispatch::clock().now() - model->lastChange_ < kStatisticsInterval;
        if (typing && model->note_->length() >= kDeferredStatisticsLength) {
            return;
        }
        main().async([weak] {
            auto model = weak.lock();
            if (!model || model->surface_ == nullptr) {
                return;
            }
            model->summaryIsDirty_ = false;
            model->showWholeTextStatistics();
            model->surface_->streamToPreviewPasteboard();
        });
    });
}

void EditorModel::panelAttached() {
    if (surface_ != nullptr && !textIsSelected_) {
        showWholeTextStatistics();
    }
}

void EditorModel::showWholeTextStatistics() {
    if (temporaryText_) {
        surface_->showStatistics(*temporaryText_);
    } else {
        surface_->showStatisticsOfWholeText();
        figuresHanded_ = true;
    }
}

void EditorModel::textDidChange() {
    if (temporaryText_ || loading_) {
        return;
    }
    summaryIsDirty_ = true;
    figuresHanded_ = false;
    lastChange_ = platform::Dispatch::clock().now();
    if (surface_ != nullptr) {
        surface_->abandonStatistics();
    }
    if (!savesToNote_) {
        return;
    }
    isDirty_ = true;
    ++changes_;
    scheduleSave();
}

void EditorModel::scheduleSave() {
    // The first change not yet saved arms the save and later ones leave it
    // as it is: were each change to put it off for another five seconds,
    // someone who types without a pause would have nothing saved until they
    // stop, and lose all of it to a crash.
    if (dirtyTimer_) {
        return;
    }
    armSaveTimer(kSaveDelay);
}

void EditorModel::armSaveTimer(double delay) {
    // The pending save keeps the model alive until it fires; an editor that
    // closes before then saves at once (detach).
    dirtyTimer_ = platform::Dispatch::scheduleTimer(main(), delay, false, [self = shared_from_this()] {
        main().async([weak = self->weak()] {
            if (auto model = weak.lock()) {
                model->save();
            }
        });
        self->dirtyTimer_.reset();
    });
}

bool EditorModel::isDirty() const {
    return isDirty_ || (loading_ && note_ != nullptr && note_->isEditedWhileLoading());
}

void EditorModel::saveNow(SaveCompletion completion) {
    // The person's edits of a note still loading are saved with the whole
    // note, which is put in first.
    if (loading_ && note_ != nullptr && note_->isEditedWhileLoading()) {
        note_->finishLoading();
    }
    if (dirtyTimer_) {
        dirtyTimer_->cancel();
        dirtyTimer_.reset();
    }
    // A note still loading is the note file's text, and only part of it
    // is in the view: writing that would cut the note short.
    if (surface_ == nullptr || !save_ || !savesToNote_ || loading_) {
        if (completion) {
            completion(SaveResult{});
        }
        return;
    }
    save(std::move(completion));
}

void EditorModel::save(SaveCompletion completion) {
    if (surface_ == nullptr || !save_ || loading_) {
        return;
    }
    const unsigned long long savedChange = changes_;
    save_(noteSnapshot(), saveSource(),
          [weak = weak(), savedChange, completion = std::move(completion)](const SaveResult& result) {
              main().async([weak, savedChange, result] {
                  if (auto model = weak.lock()) {
                      model->saveEnded(savedChange, result);
                  }
              });
              // After the outcome is queued, so that whoever waits for the save
              // finds the note's state as the save left it.
              if (completion) {
                  completion(result);
              }
          });
}

void EditorModel::saveEnded(unsigned long long savedChange, const SaveResult& result) {
    if (!result.written()) {
        // The text exists only here now: it stays unsaved, the person is
        // told, and the save is tried again, less often the longer it fails
        // (a full disk or a folder that may not be written can take a while
        // to mend).
        isDirty_ = true;
        saveFailure_ = result.failure;
        if (surface_ != nullptr) {
            surface_->showSaveFailure(QString::fromStdString(*result.failure));
            if (!dirtyTimer_) {
                armSaveTimer(retryDelay_);
                retryDelay_ = std::min(retryDelay_ * 2, kLongestRetryDelay);
            }
        }
        return;
    }
    retryDelay_ = kSaveDelay;
    if (saveFailure_) {
        saveFailure_.reset();
        if (surface_ != nullptr) {
            surface_->showSaveFailure(std::nullopt);
        }
    }
    if (changes_ == savedChange) {
        isDirty_ = false;
        if (surface_ != nullptr) {
            surface_->noteSaved();
        }
    }
}

QString EditorModel::noteText() const {
    if (temporaryText_ && fetchedDuringPreview_) {
        return *fetchedDuringPreview_;
    }
    return note_ != nullptr ? note_->text() : QString();
}

SaveSource EditorModel::saveSource() const {
    if (temporaryText_) {
        return fetchedDuringPreview_ ? SaveSource::PulledText : SaveSource::Edit;
    }
    return note_ != nullptr && pulledRevision_ == note_->revision() ? SaveSource::PulledText
                                                                    : SaveSource::Edit;
}

NoteSnapshot EditorModel::noteSnapshot() const {
    if (temporaryText_ && fetchedDuringPreview_) {
        return NoteSnapshot(*fetchedDuringPreview_);
    }
    return note_ != nullptr ? note_->snapshot() : NoteSnapshot();
}

void EditorModel::selectionDidChange(qsizetype start, qsizetype length) {
    if (surface_ == nullptr) {
        return;
    }
    const TextPlace begin = surface_->placeOf(start);
    if (length > 0) {
        textIsSelected_ = true;
        surface_->showStatistics(surface_->textIn(start, length));
        surface_->showCursorStatus(cursorStatus(begin, surface_->placeOf(start + length)));
        return;
    }
    if (textIsSelected_) {
        textIsSelected_ = false;
        showWholeTextStatistics();
    }
    surface_->showCursorStatus(cursorStatus(begin));
}

void EditorModel::showTemporaryText(const Command::RevertInfo& entry) {
    if (surface_ == nullptr) {
        return;
    }
    temporaryText_ = entry.text.value_or(QString());
    surface_->showPreview(*temporaryText_);
    surface_->setPreviewAppearance(true);
    surface_->refreshHighlighting();
}

void EditorModel::endPreview() {
    // While the flag is up, the view's change of document is no edit.
    if (temporaryText_) {
        surface_->endPreview();
    }
    surface_->setPreviewAppearance(false);
    temporaryText_.reset();
}

void EditorModel::revertTemporaryText() {
    if (surface_ == nullptr) {
        return;
    }
    const bool previewing = temporaryText_.has_value();
    endPreview();
    // A text fetched by sync during the preview is the note now.
    if (fetchedDuringPreview_ && !note_->replaceAll(*fetchedDuringPreview_)) {
        pulledRevision_ = note_->revision();
    }
    if (previewing) {
        surface_->refreshHighlighting();
    }
    fetchedDuringPreview_.reset();
}

std::optional<QString> EditorModel::restoreText(const Command::RevertInfo& entry) {
    if (surface_ == nullptr) {
        return std::nullopt;
    }
    endPreview();
    // One undoable edit from the note as it was to the entry's text, saved
    // like typing.
    if (auto refused = note_->replaceAll(entry.text.value_or(QString()))) {
        return refused;
    }
    fetchedDuringPreview_.reset();
    surface_->refreshHighlighting();
    return std::nullopt;
}

void EditorModel::fetchedText(const QString& text) {
    if (surface_ == nullptr) {
        return;
    }
    // Replaced, the typing would be reachable only by undo in this run; and
    // while a preview is shown, a save writes the pulled text and takes the
    // note for saved. So it is kept as the text arrives.
    if (isDirty_ && keep_) {
        const QString typed = note_->text();
        if (typed != lastPulled_ && !keep_(typed, text)) {
            return;
        }
    }
    lastPulled_ = text;
    if (temporaryText_) {
        fetchedDuringPreview_ = text;
        return;
    }
    if (!note_->replaceAll(text)) {
        pulledRevision_ = note_->revision();
    }
    surface_->showStatistics(text);
}

}  // namespace scrivloom
