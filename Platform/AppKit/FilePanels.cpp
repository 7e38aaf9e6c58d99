/*
 * Shows Qt file dialogs as window-modal sheets and reports the chosen path through a callback.
 * Both panels build a QFileDialog and pass it to begin, which wires its finished signal to the
 * completion; they share one remembered folder that startingFolder consults.
 * FilePanelPresenter::current and setCurrent go through Installed, so tests may swap in another
 * presenter, and Qt's is made on first use.
 */
#include "Platform/AppKit/FilePanels.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

#include "Platform/AppKit/Installed.h"

namespace platform {

namespace {

// The folder the last chosen file was in; main thread.
QString& lastFolder() {
    // Set only after an accepted choice, and shared by save and open panels.
    static QString folder;
    return folder;
}

// The folder a panel opens in: `named`, else where a panel naming none opens.
QString startingFolder(const QString& named) {
    if (!named.isEmpty()) {
        return named;
    }
    // The remembered folder may have been removed since it was chosen; the isDir check sends the
    // panel to documentsFolder() in that case.
    if (!lastFolder().isEmpty() && QFileInfo(lastFolder()).isDir()) {
        return lastFolder();
    }
    return documentsFolder();
}

// Opens `dialog` on its window and hands the first chosen file, or nothing,
// to `completion` once; the dialog deletes itself when it closes.
void begin(QFileDialog* dialog, std::function<void(std::optional<QString>)> completion) {
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    // Using the dialog as the context ties the connection to the dialog's lifetime, so the lambda
    // never outlives the dialog it captures.
    QObject::connect(dialog, &QFileDialog::finished, dialog,
                     [dialog, completion = std::move(completion)](int result) {
                         const QStringList files = dialog->selectedFiles();
                         if (!completion) {
                             return;
                         }
                         if (result == QDialog::Accepted && !files.isEmpty()) {
                             // The folder is remembered before the completion runs, so a panel
                             // begun from inside the completion already opens there.
                             lastFolder() = QFileInfo(files.front()).absolutePath();
                             completion(files.front());
                         } else {
                             completion(std::nullopt);
                         }
                     });
    dialog->open();
}

}  // namespace

QString documentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

using InstalledPresenter = Installed<FilePanelPresenter, QtFilePanelPresenter>;

FilePanelPresenter& FilePanelPresenter::current() {
    return InstalledPresenter::current();
}

std::shared_ptr<FilePanelPresenter> FilePanelPresenter::setCurrent(
    std::shared_ptr<FilePanelPresenter> presenter) {
    return InstalledPresenter::replace(std::move(presenter));
}

void QtFilePanelPresenter::beginSavePanel(const SavePanel& panel, QWidget* window,
                                          std::function<void(std::optional<QString>)> completion) {
    auto* dialog = new QFileDialog(window);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    for (const QString& type : panel.allowedFileTypes) {
        filters << QStringLiteral("*.") + type;
    }
    if (!filters.isEmpty()) {
        // All types go into one filter: {"txt", "md"} gives "*.txt *.md", and a typed "notes" is
        // saved as "notes.txt" through the default suffix.
        dialog->setNameFilter(filters.join(u' '));
        dialog->setDefaultSuffix(panel.allowedFileTypes.front());
    }
    dialog->setDirectory(startingFolder(panel.directory));
    if (!panel.fileName.isEmpty()) {
        dialog->selectFile(panel.fileName);
    }
    begin(dialog, std::move(completion));
}

void QtFilePanelPresenter::beginOpenPanel(const OpenPanel& panel, QWidget* window,
                                          std::function<void(std::optional<QString>)> completion) {
    // Open panels name no folder of their own, so they always start at the remembered folder or
    // documentsFolder().
    auto* dialog = new QFileDialog(window, panel.message, startingFolder({}));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(panel.choosesFolders ? QFileDialog::Directory : QFileDialog::ExistingFile);
    // ShowDirsOnly is set or cleared to match, so files are hidden only when folders are being
    // chosen.
    dialog->setOption(QFileDialog::ShowDirsOnly, panel.choosesFolders);
    dialog->setLabelText(QFileDialog::Accept, panel.prompt);
    if (!panel.nameFilters.isEmpty()) {
        // A filter may list hundreds of patterns: its title says enough.
        dialog->setOption(QFileDialog::HideNameFilterDetails);
        dialog->setNameFilters(panel.nameFilters);
    }
    begin(dialog, std::move(completion));
}

}  // namespace platform
