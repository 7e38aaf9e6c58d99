#include <gtest/gtest.h>

#include <QFileDialog>
#include <QFileSystemModel>
#include <QWidget>
#include <optional>

#include "Platform/AppKit/FilePanels.h"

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

}  // namespace
