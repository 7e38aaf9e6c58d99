/*
 * Checks the Qt presenter of open and save panels. Each begin call opens a QFileDialog as a child
 * of the given window, which the tests find with findChild, accept or reject, and whose directory
 * they read. The callback receives the chosen path, or nullopt when cancelled. The starting folder
 * comes from the panel's own folder if it names one. Otherwise it is the folder of the last file
 * chosen while that folder still exists, else the documents folder, else home.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QStandardPaths>
#include <QWidget>
#include <functional>
#include <optional>

#include "Platform/AppKit/FilePanels.h"
#include "tests/support/TempDir.h"

namespace {

// The Qt dialog offers the panel's filters in the panel's order, by their
// titles, with the first one chosen and showing only its files.
TEST(QtOpenPanel, OffersTheFiltersInOrderWithTheFirstChosen) {
    const QStringList filters{QStringLiteral("Audio Files (*.mp3 *.wav)"), QStringLiteral("All Files (*)")};
    QWidget window;
    window.show();
    // The outer optional stays empty until the callback runs. The inner one is empty when the
    // panel was cancelled.
    std::optional<std::optional<QString>> answer;
    platform::QtFilePanelPresenter().beginOpenPanel(
        {QStringLiteral("Choose Audio File"), QStringLiteral("Choose"), false, filters}, &window,
        [&answer](std::optional<QString> path) { answer = path; });
    auto* dialog = window.findChild<QFileDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->nameFilters(), filters);
    // The chosen filter is expected by its title alone, without the patterns in parentheses.
    EXPECT_EQ(dialog->selectedNameFilter(), QStringLiteral("Audio Files"));
    const auto* files = dialog->findChild<QFileSystemModel*>();
    ASSERT_NE(files, nullptr);
    // The dialog's file model holds the patterns of the first filter, so only those files show.
    EXPECT_EQ(files->nameFilters(), (QStringList{QStringLiteral("*.mp3"), QStringLiteral("*.wav")}));
    dialog->reject();
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->has_value()) << "cancelled: no file";
}

// The Qt dialog opens in the panel's folder with the panel's file name
// filled in, and answers with the whole path.
TEST(QtSavePanel, OpensInItsFolderWithItsFileName) {
    support::TempDir folder;
    QWidget window;
    window.show();
    std::optional<std::optional<QString>> answer;
    const QString directory = QString::fromStdString(folder.path().string());
    platform::QtFilePanelPresenter().beginSavePanel(
        {{QStringLiteral("txt"), QStringLiteral("md")}, directory, QStringLiteral("Note.txt")}, &window,
        [&answer](std::optional<QString> path) { answer = path; });
    auto* dialog = window.findChild<QFileDialog*>();
    ASSERT_NE(dialog, nullptr);
    // Both sides go through canonicalPath, so a symbolic link in the temporary path does not make
    // equal folders compare unequal.
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(directory).canonicalPath());
    static_cast<QDialog*>(dialog)->accept();
    ASSERT_TRUE(answer.has_value());
    ASSERT_TRUE(answer->has_value());
    // Accepting with only the filled-in name must give back a full path, and both its name and its
    // folder are checked.
    EXPECT_EQ(QFileInfo(**answer).fileName(), QStringLiteral("Note.txt"));
    EXPECT_EQ(QFileInfo(**answer).absoluteDir().canonicalPath(), QDir(directory).canonicalPath());
}

// A panel that names no folder opens where the person keeps documents (the
// home folder while there is none), whether it opens or saves, never in the
// folder the program happened to be started from.
TEST(QtFilePanels, APanelNamingNoFolderOpensInTheDocumentsFolderOrElseTheHome) {
    support::TempDir startedIn;
    const QString before = QDir::currentPath();
    // Starts the test from a temporary working folder, so a panel that opened in the working
    // folder would be caught. The old folder is restored at the end.
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(startedIn.path().string())));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_FALSE(documents.isEmpty());

    using Begin = std::function<void(QWidget*)>;
    const struct {
        const char* panel;
        Begin begin;
    } panels[] = {
        {"open",
         [](QWidget* window) {
             platform::QtFilePanelPresenter().beginOpenPanel(
                 {QStringLiteral("Choose Image File"), QStringLiteral("Choose")}, window,
                 [](std::optional<QString>) {});
         }},
        {"folder",
         [](QWidget* window) {
             platform::QtFilePanelPresenter().beginOpenPanel(
                 {QStringLiteral("Choose a folder"), QStringLiteral("Choose"), true}, window,
                 [](std::optional<QString>) {});
         }},
        {"save",
         [](QWidget* window) {
             platform::QtFilePanelPresenter().beginSavePanel({{QStringLiteral("txt")}}, window,
                                                             [](std::optional<QString>) {});
         }},
    };
    // First the documents folder is removed, and home is expected. Then it is created, and the
    // documents folder itself is expected.
    for (const bool documentsExist : {false, true}) {
        QDir(documents).removeRecursively();
        if (documentsExist) {
            ASSERT_TRUE(QDir().mkpath(documents));
        }
        const QString expected = documentsExist ? documents : QDir::homePath();
        // Open, folder and save panels are each checked, since all of them name no folder.
        for (const auto& [panel, begin] : panels) {
            QWidget window;
            window.show();
            begin(&window);
            auto* dialog = window.findChild<QFileDialog*>();
            ASSERT_NE(dialog, nullptr) << panel;
            // Compared as canonical paths, so a symbolic link does not make equal folders differ.
            EXPECT_EQ(QDir(dialog->directory()).canonicalPath().toStdString(),
                      QDir(expected).canonicalPath().toStdString())
                << panel << (documentsExist ? " with" : " without") << " a documents folder";
            dialog->reject();
        }
    }
    // Removes the documents folder the loop created and returns to the working folder the test
    // started in.
    QDir(documents).removeRecursively();
    QDir::setCurrent(before);
}

// Once a file is chosen, the next panel that names no folder opens in that
// file's folder, and no longer once that folder is gone.
TEST(QtFilePanels, APanelNamingNoFolderOpensWhereTheLastFileWasChosen) {
    support::TempDir folder;
    // The file must exist on disk so the open dialog can select it and accept.
    const QString chosen = QString::fromStdString((folder / "picture.png").string());
    {
        QFile file(chosen);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    {
        QWidget window;
        window.show();
        std::optional<QString> answer;
        platform::QtFilePanelPresenter().beginOpenPanel(
            {QStringLiteral("Choose Image File"), QStringLiteral("Choose")}, &window,
            [&answer](std::optional<QString> path) { answer = path; });
        auto* dialog = window.findChild<QFileDialog*>();
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(chosen);
        // Accepting the choice is what makes the presenter remember the file's folder for later
        // panels.
        static_cast<QDialog*>(dialog)->accept();
        ASSERT_TRUE(answer.has_value());
    }
    // Opens a save panel that names no folder and answers with its canonical directory, or an
    // empty string if no dialog was found.
    const auto openedIn = [] {
        QWidget window;
        window.show();
        platform::QtFilePanelPresenter().beginSavePanel({{QStringLiteral("txt")}}, &window,
                                                        [](std::optional<QString>) {});
        auto* dialog = window.findChild<QFileDialog*>();
        const QString directory = dialog != nullptr ? QDir(dialog->directory()).canonicalPath() : QString();
        if (dialog != nullptr) {
            dialog->reject();
        }
        return directory.toStdString();
    };
    EXPECT_EQ(openedIn(), QDir(QFileInfo(chosen).absolutePath()).canonicalPath().toStdString());
    // Once the remembered folder is gone, the next panel falls back to what
    // platform::documentsFolder() names.
    ASSERT_TRUE(QDir(QFileInfo(chosen).absolutePath()).removeRecursively());
    EXPECT_EQ(openedIn(), QDir(platform::documentsFolder()).canonicalPath().toStdString());
}

}  // namespace
