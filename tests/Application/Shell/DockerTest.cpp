/*
 * Tests how Docker chooses the application icon: setIcon with a number from 1 to kIconCount shows
 * Icons/Choices/IconN.svg from the bundle's resource directory, other numbers show the normal
 * icon, and a choice missing or unreadable in the resources shows Icon1 instead. Icons are
 * compared as 48-pixel ARGB32 images. The fixture points the bundle at the build's resources and
 * clears both the directory and the window icon after each test, so no choice carries over.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QWidget>

#include "Application/Shell/Docker.h"
#include "Platform/AppKit/Bundle.h"
#include "tests/support/TempDir.h"

namespace {

using scrivloom::Docker;

// Rendering at one size in one format makes QImage equality compare pixels, whatever the source
// format.
QImage imageOf(const QIcon& icon) {
    return icon.pixmap(48).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage imageOfFile(const QString& path) {
    return imageOf(QIcon(path));
}

QString resource(const QString& name) {
    return QStringLiteral(SCRIVLOOM_RESOURCES_DIR "/Icons/") + name + QStringLiteral(".svg");
}

class DockerTest : public ::testing::Test {
protected:
    void SetUp() override { platform::Bundle::setResourceDirectory(QStringLiteral(SCRIVLOOM_RESOURCES_DIR)); }
    void TearDown() override {
        platform::Bundle::setResourceDirectory(QString());
        QApplication::setWindowIcon(QIcon());
    }
};

TEST_F(DockerTest, EachNumberFromOneToTwelveShowsItsOwnImage) {
    std::vector<QImage> seen;
    // Every choice must match its own file and differ from each earlier one.
    for (int number = 1; number <= Docker::kIconCount; ++number) {
        Docker::setIcon(number);
        const QImage shown = imageOf(QApplication::windowIcon());
        EXPECT_EQ(shown, imageOfFile(resource(QStringLiteral("Choices/Icon%1").arg(number)))) << number;
        for (const QImage& earlier : seen) {
            EXPECT_NE(shown, earlier) << "icon " << number << " looks like an earlier one";
        }
        seen.push_back(shown);
    }
}

TEST_F(DockerTest, NumbersWithoutAnAlternativeShowTheNormalIcon) {
    const QImage normal = imageOfFile(resource(QStringLiteral("org.scrivloom.Scrivloom")));
    ASSERT_FALSE(normal.isNull());
    // setIcon(4) first, so each number outside 1 to 12 must actively restore the normal icon
    // rather than merely leave it in place.
    for (const long long number : {0LL, 13LL, -1LL, -12LL}) {
        Docker::setIcon(4);
        Docker::setIcon(number);
        EXPECT_EQ(imageOf(QApplication::windowIcon()), normal) << number;
        EXPECT_EQ(Docker::iconName(number), std::nullopt) << number;
    }
    EXPECT_EQ(Docker::iconName(3), QStringLiteral("Icon3"));
    EXPECT_EQ(Docker::iconName(12), QStringLiteral("Icon12"));
}

TEST_F(DockerTest, AnAlternativeMissingFromTheResourcesShowsTheFirstOne) {
    support::TempDir folder;
    const QString resources = QString::fromStdString(folder.path().string());
    QDir().mkpath(resources + QStringLiteral("/Icons/Choices"));
    ASSERT_TRUE(
        QFile::copy(resource(QStringLiteral("Choices/Icon1")), resources + "/Icons/Choices/Icon1.svg"));
    QFile broken(resources + QStringLiteral("/Icons/Choices/Icon5.svg"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not an image");
    broken.close();
    // The resources now hold a valid Icon1, a broken Icon5 and no Icon7. Expected images still
    // come from the build's resources through resource().
    platform::Bundle::setResourceDirectory(resources);

    const QImage first = imageOfFile(resource(QStringLiteral("Choices/Icon1")));
    for (const int number : {7, 5}) {
        Docker::setIcon(number);
        EXPECT_EQ(imageOf(QApplication::windowIcon()), first) << number;
    }
}

TEST_F(DockerTest, OpenWindowsFollowEachChoiceAndNothingAccumulates) {
    QWidget window;
    window.show();
    Docker::setIcon(2);
    Docker::setIcon(9);
    EXPECT_EQ(imageOf(window.windowIcon()), imageOfFile(resource(QStringLiteral("Choices/Icon9"))));
    // The size count matches a single Icon9 icon, so setting 2 and then 9 did not merge their
    // sizes.
    EXPECT_EQ(QApplication::windowIcon().availableSizes().size(),
              QIcon(resource(QStringLiteral("Choices/Icon9"))).availableSizes().size());
}

}  // namespace
