#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QTextCursor>
#include <QUrl>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Application/Commands/Command.h"
#include "Application/Shell/NoteEditing.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/FilePanels.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/AppKit/SoundPlayer.h"

namespace shelltest {

// An editor over a real QPlainTextEdit in a real (offscreen) window, so
// undo, selection and window lookups behave as in the application.
class PlainNoteEditor : public scrivloom::NoteEditing {
public:
    PlainNoteEditor();

    // Counts the copies of the whole text it hands out.
    QString string() const override {
        ++wholeTextCopies;
        return view_->toPlainText();
    }
    scrivloom::TextRange selectedRange() const override;
    QString textIn(qsizetype start, qsizetype length) const override {
        return view_->toPlainText().mid(start, length);
    }
    // Each edit is refused with kHeld while changes are held, as the note's are.
    std::optional<QString> insertText(const QString& text, scrivloom::TextRange range) override;
    std::optional<QString> replaceAllText(const QString& text) override;
    // Counts a `current` that is not the text shown, then replaces it all.
    std::optional<QString> replaceChangedText(const QString& current, const QString& text) override;
    // Replaces it all and keeps `title` in outsideChanges.
    std::optional<QString> replaceFromOutside(const QString& text, const QString& title) override;
    unsigned long long revision() const override { return revision_; }
    void holdChanges() override { held_ = true; }
    // Writes `text`, then a text pulled meanwhile (pull()) over it.
    void releaseChanges(const std::optional<QString>& text) override;
    bool holdsChanges() const override { return held_; }
    std::optional<QString> changeRefusal() const override {
        return held_ ? std::optional(kHeld) : std::nullopt;
    }
    // A text fetched by sync: it replaces the text, or waits for the release.
    void pull(const QString& text);
    static const QString kHeld;
    void refreshHighlighting() override { ++highlightingRefreshes; }
    QWidget* window() const override { return inWindow ? window_.get() : nullptr; }
    void setEditable(bool editable) override { view_->setReadOnly(!editable); }
    bool isDirty() const override { return dirty; }
    std::optional<QString> temporaryText() const override { return preview; }
    void revertTemporaryText() override { preview.reset(); }
    QString noteText() const override { return string(); }
    // Records the save; the test ends it with finishSaves().
    void saveNote(std::function<void(const scrivloom::SaveResult&)> completion) override;
    // Ends every save still under way with `result`, as a store thread would.
    void finishSaves(const scrivloom::SaveResult& result = {});
    void setWrapsText(bool wraps) override {
        view_->setLineWrapMode(wraps ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    }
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

    bool isEditable() const { return !view_->isReadOnly(); }
    void setText(const QString& text) { view_->setPlainText(text); }
    void select(qsizetype location, qsizetype length);
    QPlainTextEdit& view() { return *view_; }

    int highlightingRefreshes = 0;
    mutable int wholeTextCopies = 0;
    int staleCurrentTexts = 0;
    bool wrapsText() const { return view_->lineWrapMode() != QPlainTextEdit::NoWrap; }
    bool showsLineNumbers = false;
    int invisibleCharacterRedisplays = 0;
    int streams = 0;
    std::vector<QUrl> recognized;
    std::vector<QUrl> transcribed;
    bool inWindow = true;
    bool dirty = false;
    std::optional<QString> preview;
    // The text of every save asked for, in order.
    std::vector<QString> saves;
    // The titles replaceFromOutside was given, in order.
    std::vector<QString> outsideChanges;

private:
    std::unique_ptr<QWidget> window_;
    QPlainTextEdit* view_ = nullptr;
    void writeAll(const QString& text);

    std::vector<std::function<void(const scrivloom::SaveResult&)>> pendingSaves_;
    unsigned long long revision_ = 0;
    bool held_ = false;
    std::optional<QString> pulledWhileHeld_;
};

// Records every alert and answers with the button `answer` (the first
// unless told).
class RecordingAlerts : public platform::AlertPresenter {
public:
    int answer = 0;
    struct Shown {
        platform::Alert alert;
        bool asSheet = false;
        QWidget* window = nullptr;
    };
    int runModal(const platform::Alert& alert) override;
    void beginSheet(const platform::Alert& alert, QWidget* window,
                    std::function<void(int)> completion) override;

    std::vector<Shown> shown;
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
