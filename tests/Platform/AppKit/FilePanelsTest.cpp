#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QWidget>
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
    std::optional<std::optional<QString>> answer;
    platform::QtFilePanelPresenter().beginOpenPanel(
        {QStringLiteral("Choose Audio File"), QStringLiteral("Choose"), false, filters}, &window,
        [&answer](std::optional<QString> path) { answer = path; });
    auto* dialog = window.findChild<QFileDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->nameFilters(), filters);
    EXPECT_EQ(dialog->selectedNameFilter(), QStringLiteral("Audio Files"));
    const auto* files = dialog->findChild<QFileSystemModel*>();
    ASSERT_NE(files, nullptr);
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
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(directory).canonicalPath());
    static_cast<QDialog*>(dialog)->accept();
    ASSERT_TRUE(answer.has_value());
    ASSERT_TRUE(answer->has_value());
    EXPECT_EQ(QFileInfo(**answer).fileName(), QStringLiteral("Note.txt"));
    EXPECT_EQ(QFileInfo(**answer).absoluteDir().canonicalPath(), QDir(directory).canonicalPath());
}

}  // namespace
