#pragma once

#include <QObject>
#include <functional>
#include <string>

#include "Application/Editor/NotePane.h"
#include "Application/Shell/ResultAction.h"
#include "Application/Shell/RunRequest.h"

namespace platform {
class SoftwareUpdater;
}  // namespace platform

namespace scrivloom {

class ActionRegistry;
class CommandRunner;

// The application's own actions on the note, its files and its settings,
// as the menus and the palette offer them: copying and exporting the note,
// the editor's view options, opening audio and image files, the way results
// are applied, the update check, the help pages and revealing folders.
// Owned by the application delegate; the runner and the updater it is made
// with outlive it. Main thread only.
class ApplicationActions : public QObject {
    Q_OBJECT

public:
    // Adds each action below to `actions` under its selector.
    // `frontEditor` answers the editor they work on, or null;
    // `showMainWindow` brings its window forward.
    ApplicationActions(ActionRegistry& actions, CommandRunner& runner, platform::SoftwareUpdater& updater,
                       std::function<NotePane*()> frontEditor, std::function<void()> showMainWindow);

    // The note's whole text becomes the clipboard's only content.
    void copyAll();
    // A save panel on the editor's window, offering "Note.txt" in the
    // documents folder (the home folder when there is none); the note as it
    // was when the panel opened is written to the chosen file in UTF-8.
    void exportText();
    // Each flips its setting, then brings the front editor (if any) in step.
    void toggleWrapLines();
    void toggleLineNumbers();
    void toggleInvisibleCharacters();
    // Hands the input text of `request` (its own, else the editor's) to a
    // drafting program through its address.
    void exportToDrafts(const RunRequest& request = {});
    // An open panel on the editor's window; the chosen file is transcribed
    // or its text recognised into the review sheet.
    void openAudioFile();
    void openImageFile();
    // Empties the note as one undoable edit and shows the main window.
    void newText();
    // Stores `action` under settings::defaultAction().
    void setDefaultAction(ResultAction action);
    void checkForUpdates();
    // Opens the folder that holds `path` (or the folder `path` itself) in
    // the file manager. Where no file manager can be started, an alert on
    // the main window shows the folder's path, selectable, with a button
    // that copies it to the clipboard.
    void revealInFileManager(const std::string& path);
    // The pages that the Help menu's items open.
    static const char* const kHelpPage;
    static const char* const kAcknowledgementsPage;

private:
    void addActions(ActionRegistry& actions);
    NotePane* currentTextEditorViewController() const { return frontEditor_(); }
    void showMainWindow() { showMainWindow_(); }

    CommandRunner* runner_;
    platform::SoftwareUpdater* updater_;
    std::function<NotePane*()> frontEditor_;
    std::function<void()> showMainWindow_;
};

}  // namespace scrivloom
