#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Application/Commands/Command.h"
#include "Application/Editor/Note.h"
#include "Application/Editor/NotePane.h"
#include "Application/Editor/NoteTextView.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/FilePanels.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/AppKit/SoundPlayer.h"

namespace shelltest {

// An editor pane over a real note (Note over a NoteTextView) in a real
// (offscreen) window, so edits, the hold, undo, selection and window
// lookups behave as in the application; the view's other duties are
// recorded.
class PlainNoteEditor : public scrivloom::NotePane {
public:
    PlainNoteEditor();
    ~PlainNoteEditor() override;

    scrivloom::Note& note() override { return view_->note(); }
    const scrivloom::Note& note() const override { return view_->note(); }
    // The note's whole text.
    QString string() const;

    QWidget* hostWindow() const override { return inWindow ? window_.get() : nullptr; }
    // Records what the bar would say.
    void tellUnasked(const QString& cause, const QString& words) override {
        toldUnasked.emplace_back(cause, words);
    }
    // Records the question; it waits for answerQuestion().
    void askUnasked(const QString& cause, const platform::Alert& question,
                    std::function<void(int answer)> answered) override;
    void withdrawQuestion(const QString& cause) override;
    // Presses the answer `index` of the question waiting, if one is.
    void answerQuestion(int index);
    bool hasWindow() const override { return hostWindow() != nullptr; }
    platform::TextRange selectedRange() const override;
    QString textIn(qsizetype start, qsizetype length) const override;
    void holdChanges() override;
    // Ends the hold as the note does, then writes a text pulled meanwhile
    // (pull()) over it.
    void releaseHeldChanges(const std::optional<QString>& text) override;
    // A text fetched by sync: it replaces the text, or waits for the release.
    void pull(const QString& text);
    void refreshHighlighting() override { ++highlightingRefreshes; }
    void setEditable(bool editable) override;
    bool isDirty() const override { return dirty; }
    const std::optional<QString>& temporaryText() const override { return preview; }
    void revertTemporaryText() override { preview.reset(); }
    QString noteText() const override { return string(); }
    // Records the save; the test ends it with finishSaves().
    void saveNote(std::function<void(const scrivloom::SaveResult&)> completion) override;
    // Ends every save still under way with `result`, as a store thread would.
    void finishSaves(const scrivloom::SaveResult& result = {});
    void setWrapsText(bool wraps) override;
    void setShowsLineNumbers(bool shows) override { showsLineNumbers = shows; }
    void redisplayInvisibleCharacters() override { ++invisibleCharacterRedisplays; }
    void streamToPreviewPasteboard() override { ++streams; }
    void recognizeText(const QUrl& imageFile) override { recognized.push_back(imageFile); }
    void transcribeAudio(const QUrl& audioFile) override { transcribed.push_back(audioFile); }
    // The editor's own actions select and size text this double does not draw.
    void selectCurrentLine() override {}
    void selectCurrentWord() override {}
    void selectCurrentParagraph() override {}
    void increaseFontSize() override {}
    void decreaseFontSize() override {}
    void defaultFontSize() override {}
    void goToLineNumber() override {}

    bool isEditable() const;
    void setText(const QString& text);
    void select(qsizetype location, qsizetype length);
    scrivloom::NoteTextView& view() { return *view_; }

    int highlightingRefreshes = 0;
    bool wrapsText() const;
    bool showsLineNumbers = false;
    int invisibleCharacterRedisplays = 0;
    int streams = 0;
    std::vector<QUrl> recognized;
    std::vector<QUrl> transcribed;
    // What was said in the bar, cause and words, in order.
    std::vector<std::pair<QString, QString>> toldUnasked;
    // Every question asked in the bar, in order; how many were withdrawn.
    std::vector<platform::Alert> questions;
    int withdrawnQuestions = 0;
    bool inWindow = true;
    bool dirty = false;
    std::optional<QString> preview;
    // The text of every save asked for, in order.
    std::vector<QString> saves;

private:
    std::unique_ptr<QWidget> window_;
    // Shows a note of its own.
    scrivloom::NoteTextView* view_ = nullptr;

    std::vector<std::function<void(const scrivloom::SaveResult&)>> pendingSaves_;
    std::optional<QString> pulledWhileHeld_;
    std::function<void(int answer)> questionWaits_;
};

// Records every alert and answers with the button `answer` (the first
// unless told); with `sheetsWait`, a sheet waits for answerSheet() instead,
// as a person takes a while to answer.
class RecordingAlerts : public platform::AlertPresenter {
public:
    int answer = 0;
    bool sheetsWait = false;
    struct Shown {
        platform::Alert alert;
        bool asSheet = false;
        QWidget* window = nullptr;
    };
    int runModal(const platform::Alert& alert) override;
    void beginSheet(const platform::Alert& alert, QWidget* window,
                    std::function<void(int)> completion) override;
    // Takes the waiting sheet away unanswered, when `window` shows it.
    void endSheet(QWidget* window) override;
    // Whether a sheet waits for its answer.
    bool sheetWaits() const { return waiting_.has_value(); }
    // Answers the waiting sheet with `button`.
    void answerSheet(int button);

    std::vector<Shown> shown;
    // How many sheets were taken away unanswered.
    int endedSheets = 0;

private:
    struct Waiting {
        QWidget* window = nullptr;
        std::function<void(int)> completion;
    };
    std::optional<Waiting> waiting_;
};

class RecordingSounds : public platform::SoundPlayer {
public:
    void play(const QString& name) override { played.push_back(name); }
    std::vector<QString> played;
};

// Installs a memory pasteboard, the recording alerts and sounds for the
// lifetime of the object and puts the previous ones back afterwards.
class RecordingPlatform {
public:
    RecordingPlatform();
    ~RecordingPlatform();

    std::shared_ptr<platform::MemoryPasteboard> pasteboard = std::make_shared<platform::MemoryPasteboard>();
    std::shared_ptr<RecordingAlerts> alerts = std::make_shared<RecordingAlerts>();
    std::shared_ptr<RecordingSounds> sounds = std::make_shared<RecordingSounds>();

private:
    std::shared_ptr<platform::Pasteboard> previousPasteboard_;
    std::shared_ptr<platform::AlertPresenter> previousAlerts_;
    std::shared_ptr<platform::SoundPlayer> previousSounds_;
};

// A command whose outcome the test chooses. It reaches willRun (unless told
// not to) and completes at once, or later when the test calls finish().
class ScriptedCommand : public scrivloom::Command {
public:
    QString title = QStringLiteral("Scripted Test Command");
    std::optional<QString> output;
    bool success = true;
    bool completesAtOnce = true;
    bool reachesWillRun = true;
    // The input each run received, in order.
    std::vector<QString> inputs;
    // The history entry the runner recorded at the latest run's first step;
    // nothing when no run reached it.
    std::optional<std::uint64_t> startedEntryID;

    QString name() const override { return title; }
    void run(Completion completion) override;
    // Completes a run that was told to wait.
    void finish(std::optional<QString> text, bool succeeded);

private:
    Completion pending_;
};

// Keeps each panel open until the test answers it, as a user would.
class AnsweringPanels : public platform::FilePanelPresenter {
public:
    struct Shown {
        bool save = false;
        platform::SavePanel savePanel;
        platform::OpenPanel openPanel;
        QWidget* window = nullptr;
        std::function<void(std::optional<QString>)> completion;
    };
    void beginSavePanel(const platform::SavePanel& panel, QWidget* window,
                        std::function<void(std::optional<QString>)> completion) override {
        shown.push_back({true, panel, {}, window, std::move(completion)});
    }
    void beginOpenPanel(const platform::OpenPanel& panel, QWidget* window,
                        std::function<void(std::optional<QString>)> completion) override {
        shown.push_back({false, {}, panel, window, std::move(completion)});
    }
    void answer(std::optional<QString> path) { shown.back().completion(std::move(path)); }

    std::vector<Shown> shown;
};

}  // namespace shelltest
