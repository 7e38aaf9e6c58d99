/*
 * Registers the application's own actions with the registry: each rule gives the member it calls,
 * its title and shortcut, and for toggles a check-mark rule over a setting. The members look up
 * the current editor each time they run and do nothing, or pass no window, when there is none.
 * File panels and alerts answer later through callbacks that capture only what they need.
 */
#include "Application/Shell/ApplicationActions.h"

#include <QFileInfo>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <tuple>

#include "Application/Commands/Settings.h"
#include "Application/Editor/CustomLinks.h"
#include "Application/Editor/Note.h"
#include "Application/Shell/ActionRegistry.h"
#include "Application/Shell/CommandRunner.h"
#include "Application/Shell/NoteFilePanel.h"
#include "Application/Shell/Selectors.h"
#include "Application/Shell/UnavailableHere.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/FilePanels.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/AppKit/SoftwareUpdater.h"
#include "Platform/AppKit/Workspace.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Text/FileType.h"

namespace scrivloom {

namespace {

// Flips `setting` and answers its new value.
bool flip(const BoolSetting& setting) {
    // Reads, negates, stores and answers the new value; a setting holding false stores and returns
    // true.
    const bool value = !setting.get();
    setting.set(value);
    return value;
}

// Used only with the two fixed page constants below.
void openPage(const char* address) {
    platform::Workspace::shared().openURL(QUrl(QString::fromLatin1(address)));
}

}  // namespace

const char* const ApplicationActions::kHelpPage = "https://scrivloom.org/help";
const char* const ApplicationActions::kAcknowledgementsPage = "https://scrivloom.org/acknowledgements";

ApplicationActions::ApplicationActions(ActionRegistry& actions, CommandRunner& runner,
                                       platform::SoftwareUpdater& updater,
                                       std::function<NotePane*()> frontEditor,
                                       std::function<void()> showMainWindow)
    : runner_(&runner),
      updater_(&updater),
      frontEditor_(std::move(frontEditor)),
      showMainWindow_(std::move(showMainWindow)) {
    addActions(actions);
}

void ApplicationActions::addActions(ActionRegistry& actions) {
    actions.add(selectors::kCopyAll,
                ActionRules::doing([this] {
                    copyAll();
                }).shownAs(QObject::tr("Copy All"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)}));
    actions.add(selectors::kExportText, ActionRules::doing([this] {
                                            exportText();
                                        }).shownAs(QObject::tr("Export Text…"), {QKeySequence::SaveAs}));
    // The setting stores "does not wrap", so the mark is its negation: with the setting false,
    // Wrap Lines shows checked.
    actions.add(selectors::kToggleWrapLines,
                ActionRules::doing([this] { toggleWrapLines(); })
                    .shownAs(QObject::tr("Wrap Lines"))
                    .checkedWhile([] { return !settings::doesNotWrapLines().get(); })
                    .following(settings::doesNotWrapLines()));
    actions.add(selectors::kToggleLineNumbers,
                ActionRules::doing([this] { toggleLineNumbers(); })
                    .shownAs(QObject::tr("Line Numbers"))
                    .checkedWhile([] { return settings::showsLineNumbers().get(); })
                    .following(settings::showsLineNumbers()));
    actions.add(selectors::kToggleInvisibleCharacters,
                ActionRules::doing([this] { toggleInvisibleCharacters(); })
                    .shownAs(QObject::tr("Invisible Characters"))
                    .checkedWhile([] { return settings::showsInvisibleCharacters().get(); })
                    .following(settings::showsInvisibleCharacters()));
    // Works on a request's text, but starts no run.
    actions.add(selectors::kExportToDrafts,
                ActionRules::running([this](const RunRequest& request) {
                    exportToDrafts(request);
                    return false;
                })
                    .shownAs(QObject::tr("Send to Drafts"))
                    .unavailableWhile(unavailableHere(selectors::kExportToDrafts)));
    // What these put into the note would be refused while the note is held,
    // after the person chose a file and waited for its text.
    actions.add(selectors::kOpenAudioFile, ActionRules::doing([this] { openAudioFile(); })
                                               .shownAs(QObject::tr("Open Audio File…"))
                                               .changingNote());
    actions.add(selectors::kOpenImageFile, ActionRules::doing([this] { openImageFile(); })
                                               .shownAs(QObject::tr("Open Image File…"))
                                               .changingNote());
    actions.add(selectors::kNewText, ActionRules::doing([this] { newText(); })
                                         .shownAs(QObject::tr("New Text"), {QKeySequence::New})
                                         .changingNote());
    actions.add(selectors::kCheckForUpdates,
                ActionRules::doing([this] { checkForUpdates(); }).shownAs(QObject::tr("Check for Updates…")));
    actions.add(selectors::kOpenScriptsFolder,
                ActionRules::doing([this] {
                    revealInFileManager(platform::FileManager::scriptsDirectory());
                }).shownAs(QStringLiteral("Open Scripts Folder")));
    actions.add(selectors::kRevealAppleVoiceMemos,
                ActionRules::doing([this] { revealInFileManager(voiceMemosRecordingsFolder()); })
                    .shownAs(QObject::tr("Reveal Voice Memos Recordings"))
                    .unavailableWhile(unavailableHere(selectors::kRevealAppleVoiceMemos)));
    actions.add(selectors::kRevealCustomLinksFile,
                ActionRules::doing([this] {
                    revealInFileManager(CustomLinks::fileURL());
                }).shownAs(QStringLiteral("Reveal Secret Custom Links File")));
    actions.add(selectors::kHelpMenuSelected,
                ActionRules::doing([] {
                    openPage(kHelpPage);
                }).shownAs(QObject::tr("Scrivloom Help"), {QKeySequence::HelpContents}));
    actions.add(selectors::kAcknowledgementsSelected, ActionRules::doing([] {
                                                          openPage(kAcknowledgementsPage);
                                                      }).shownAs(QObject::tr("Acknowledgements")));
    // The ways of applying a result.
    const std::tuple<const char*, QString, ResultAction> defaultActions[] = {
        {selectors::kSetDefaultReplace, QObject::tr("Replace Text"), ResultAction::Replace},
        {selectors::kSetDefaultCopy, QObject::tr("Copy to Clipboard"), ResultAction::CopyToClipboard},
        {selectors::kSetDefaultAppend, QObject::tr("Insert After"), ResultAction::InsertAfter},
        {selectors::kSetDefaultPrepend, QObject::tr("Insert Before"), ResultAction::InsertBefore}};
    // Each action captures its own value, so only the item whose value equals the stored default
    // is checked; choosing Copy to Clipboard stores its value and moves the mark there.
    for (const auto& [selector, title, value] : defaultActions) {
        actions.add(selector, ActionRules::doing([this, value] { setDefaultAction(value); })
                                  .shownAs(title)
                                  .checkedWhile([value] { return CommandRunner::defaultAction() == value; })
                                  .following(settings::defaultAction()));
    }
}

// Copies the whole note's text, not the selection.
void ApplicationActions::copyAll() {
    if (NotePane* editor = currentTextEditorViewController()) {
        platform::Pasteboard::general().setString(editor->note().text());
    }
}

// The panel needs a window, so without a front editor nothing opens.
void ApplicationActions::exportText() {
    NotePane* editor = currentTextEditorViewController();
    QWidget* window = editor != nullptr ? editor->hostWindow() : nullptr;
    if (window == nullptr) {
        return;
    }
    // The text is copied into the callback as UTF-8 when the panel opens, so the file holds the
    // note as it was then, whatever is typed while the panel is up.
    const QByteArray text = editor->note().text().toUtf8();
    platform::FilePanelPresenter::current().beginSavePanel(
        noteFilePanel(), window, [text](std::optional<QString> path) {
            // A cancelled panel gives no path and writes nothing.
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

// The editor gets the opposite of the stored value: wrapping on means the setting is false, flip
// stores true and the editor stops wrapping.
void ApplicationActions::toggleWrapLines() {
    const bool doesNotWrap = flip(settings::doesNotWrapLines());
    if (NotePane* editor = currentTextEditorViewController()) {
        editor->setWrapsText(!doesNotWrap);
    }
}

void ApplicationActions::toggleLineNumbers() {
    const bool shows = flip(settings::showsLineNumbers());
    if (NotePane* editor = currentTextEditorViewController()) {
        editor->setShowsLineNumbers(shows);
    }
}

// The flipped value is not used directly; the editor redraws from the settings.
void ApplicationActions::toggleInvisibleCharacters() {
    flip(settings::showsInvisibleCharacters());
    if (NotePane* editor = currentTextEditorViewController()) {
        editor->redisplayInvisibleCharacters();
        editor->setShowsLineNumbers(settings::showsLineNumbers().get());
    }
}

void ApplicationActions::exportToDrafts(const RunRequest& request) {
    // The text goes to Drafts as the text item of its create action.
    QUrl url(QStringLiteral("drafts://x-callback-url/create"));
    // Every character but the unreserved ones is encoded, so that "&", "=",
    // "+" and "#" in the text arrive as text instead of ending the item.
    url.setQuery(QStringLiteral("text=") +
                 QString::fromLatin1(QUrl::toPercentEncoding(runner_->inputText(request))));
    // An invalid URL opens nothing.
    if (url.isValid()) {
        platform::Workspace::shared().openURL(url);
    }
}

namespace {

// An open panel on the front editor's window, offering `nameFilters`; the
// chosen file goes to `handle` with the editor that is in front then, while
// `owner` lives.
void openFileFor(QObject& owner, const std::function<NotePane*()>& frontEditor, const QString& message,
                 void (NotePane::*handle)(const QUrl&), const QStringList& nameFilters = {}) {
    NotePane* editor = frontEditor();
    QWidget* window = editor != nullptr ? editor->hostWindow() : nullptr;
    if (window == nullptr) {
        return;
    }
    // If the owner is gone by the time a file is chosen, the callback does nothing.
    QPointer<QObject> weakOwner(&owner);
    platform::FilePanelPresenter::current().beginOpenPanel(
        {message, QStringLiteral("Choose"), false, nameFilters}, window,
        [weakOwner, frontEditor, handle](std::optional<QString> path) {
            if (!path || !weakOwner) {
                return;
            }
            // The front editor is looked up again on choice, since it may have changed while the
            // panel was open; the path is made absolute before it becomes a file URL.
            if (NotePane* front = frontEditor()) {
                (front->*handle)(QUrl::fromLocalFile(QFileInfo(*path).absoluteFilePath()));
            }
        });
}

}  // namespace

void ApplicationActions::openAudioFile() {
    // The recordings that transcription takes come first; any other file can
    // still be chosen, as before.
    openFileFor(
        *this, frontEditor_, QStringLiteral("Choose Audio File"), &NotePane::transcribeAudio,
        {QStringLiteral("Audio and Video Files (%1)").arg(platform::audioVisualFilePatterns().join(u' ')),
         QStringLiteral("All Files (*)")});
}

void ApplicationActions::openImageFile() {
    // No filters are given, so the panel offers every file.
    openFileFor(*this, frontEditor_, QStringLiteral("Choose Image File"), &NotePane::recognizeText);
}

void ApplicationActions::newText() {
    if (NotePane* editor = currentTextEditorViewController()) {
        // Empties the note and gives it the new-text title; registered as changing the note, so it
        // is refused while the note is held.
        editor->note().replaceFromOutside(QString(), Note::kNewTextTitle);
        showMainWindow();
    }
}

void ApplicationActions::setDefaultAction(ResultAction action) {
    // Stored as the enum's integer; CommandRunner::defaultAction() reads it back for the check
    // marks.
    settings::defaultAction().set(static_cast<std::int64_t>(action));
}

void ApplicationActions::checkForUpdates() {
    NotePane* editor = currentTextEditorViewController();
    updater_->checkForUpdates(editor != nullptr ? editor->hostWindow() : nullptr);
}

void ApplicationActions::revealInFileManager(const std::string& path) {
    // Desktops have no common way to select one file, so the folder that
    // holds it is opened; a folder is opened itself.
    const QFileInfo item(QString::fromStdString(path));
    // A directory is opened as itself, a file through its parent: "/a/b/links.txt" opens "/a/b".
    const QString folder = item.isDir() ? item.absoluteFilePath() : item.absolutePath();
    // When the file manager opens the folder there is nothing more to do.
    if (platform::Workspace::shared().openURL(QUrl::fromLocalFile(folder))) {
        return;
    }
    // Without a file manager the folder is still of use to a terminal or a
    // file dialog, so its path is given to be copied.
    const platform::Alert alert{QStringLiteral("No file manager could open the folder."),
                                QStringLiteral("Open it in another program:\n\n%1").arg(folder),
                                {QStringLiteral("OK"), QStringLiteral("Copy Path")},
                                0};
    // Button 0 is OK and the default, button 1 is Copy Path.
    NotePane* editor = currentTextEditorViewController();
    platform::AlertPresenter::current().beginSheet(
        alert, editor != nullptr ? editor->hostWindow() : nullptr, [folder](int button) {
            // Only Copy Path touches the clipboard, clearing it before putting the folder's path
            // there.
            if (button == 1) {
                platform::Pasteboard& pasteboard = platform::Pasteboard::general();
                pasteboard.clearContents();
                pasteboard.setString(folder);
            }
        });
}

}  // namespace scrivloom
