#include <QFileInfo>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <filesystem>

#include "Application/Commands/Settings.h"
#include "Application/Shell/AppDelegate.h"
#include "Application/Shell/CommandRunner.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/FilePanels.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/AppKit/Workspace.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Text/FileType.h"

namespace scrivloom {

namespace {

// Flips `setting` and answers its new value.
bool flip(const BoolSetting& setting) {
    const bool value = !setting.get();
    setting.set(value);
    return value;
}

}  // namespace

void AppDelegate::copyAll() {
    if (NoteEditing* editor = currentTextEditorViewController()) {
        platform::Pasteboard::general().setString(editor->string());
    }
}

void AppDelegate::exportText() {
    NoteEditing* editor = currentTextEditorViewController();
    QWidget* window = editor != nullptr ? editor->window() : nullptr;
    if (window == nullptr) {
        return;
    }
    const QByteArray text = editor->string().toUtf8();
    platform::FilePanelPresenter::current().beginSavePanel(
        {{QStringLiteral("txt"), QStringLiteral("md")}}, window, [text](std::optional<QString> path) {
            if (!path) {
                return;
            }
            // The user's own file: it keeps no secret, but holds the note,
            // which only its owner reads.
            platform::replaceFileAtomically(
                std::filesystem::path(path->toStdString()), std::string_view(text.constData(), text.size()),
                std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        });
}

void AppDelegate::toggleWrapLines() {
    const bool doesNotWrap = flip(settings::doesNotWrapLines());
    if (NoteEditing* editor = currentTextEditorViewController()) {
        editor->setWrapsText(!doesNotWrap);
    }
}

void AppDelegate::toggleLineNumbers() {
    const bool shows = flip(settings::showsLineNumbers());
    if (NoteEditing* editor = currentTextEditorViewController()) {
        editor->setShowsLineNumbers(shows);
    }
}

void AppDelegate::toggleInvisibleCharacters() {
    flip(settings::showsInvisibleCharacters());
    if (NoteEditing* editor = currentTextEditorViewController()) {
        editor->redisplayInvisibleCharacters();
        editor->setShowsLineNumbers(settings::showsLineNumbers().get());
    }
}

void AppDelegate::exportToDrafts() {
    QUrl url(QStringLiteral("drafts://x-callback-url/create"));
    // Every character but the unreserved ones is encoded, so that "&", "=",
    // "+" and "#" in the text arrive as text instead of ending the item.
    url.setQuery(QStringLiteral("text=") +
                 QString::fromLatin1(QUrl::toPercentEncoding(runner_->inputText())));
    if (url.isValid()) {
        platform::Workspace::shared().openURL(url);
    }
}

namespace {

// An open panel on the front editor's window, offering `nameFilters`; the
// chosen file goes to `handle` with the editor that is in front then.
void openFileFor(AppDelegate& delegate, const QString& message, void (NoteEditing::*handle)(const QUrl&),
                 const QStringList& nameFilters = {}) {
    NoteEditing* editor = delegate.currentTextEditorViewController();
    QWidget* window = editor != nullptr ? editor->window() : nullptr;
    if (window == nullptr) {
        return;
    }
    QPointer<AppDelegate> weakDelegate(&delegate);
    platform::FilePanelPresenter::current().beginOpenPanel(
        {message, QStringLiteral("Choose"), false, nameFilters}, window,
        [weakDelegate, handle](std::optional<QString> path) {
            if (!path || !weakDelegate) {
                return;
            }
            if (NoteEditing* front = weakDelegate->currentTextEditorViewController()) {
                (front->*handle)(QUrl::fromLocalFile(QFileInfo(*path).absoluteFilePath()));
            }
        });
}

}  // namespace

void AppDelegate::openAudioFile() {
    // The recordings that transcription takes come first; any other file can
    // still be chosen, as before.
    openFileFor(
        *this, QStringLiteral("Choose Audio File"), &NoteEditing::transcribeAudio,
        {QStringLiteral("Audio and Video Files (%1)").arg(platform::audioVisualFilePatterns().join(u' ')),
         QStringLiteral("All Files (*)")});
}

void AppDelegate::openImageFile() {
    openFileFor(*this, QStringLiteral("Choose Image File"), &NoteEditing::recognizeText);
}

bool AppDelegate::applicationOpenUntitledFile() {
    showMainWindow();
    return false;
}

}  // namespace scrivloom
