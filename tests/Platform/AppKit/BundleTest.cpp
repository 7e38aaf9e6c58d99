/*
 * Checks how Bundle locates resource files. An explicit resource directory, once set, is used as
 * is. Without one, Bundle looks for a Resources folder beside the program, then one under the
 * install prefix's share folder. pathForResource answers only for an existing file. The fixture
 * clears the explicit folder after each test, so later tests see the default search.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "Platform/AppKit/Bundle.h"

namespace {

class BundleTest : public ::testing::Test {
protected:
    // An empty string clears the explicit folder, which the second test relies on to see the
    // default search.
    void TearDown() override { platform::Bundle::setResourceDirectory(QString()); }
};

TEST_F(BundleTest, FindsFilesAndSubfolderFilesOfTheResourceFolderOnly) {
    QTemporaryDir folder;
    QDir(folder.path()).mkdir(QStringLiteral("Sounds"));
    QFile sound(QDir(folder.path()).filePath(QStringLiteral("Sounds/Frog.oga")));
    ASSERT_TRUE(sound.open(QIODevice::WriteOnly));
    sound.close();
    platform::Bundle::setResourceDirectory(folder.path());

    EXPECT_EQ(platform::Bundle::resourceDirectory(), folder.path());
    // A name holding a slash reaches into a subfolder, and the extension is added after a dot.
    EXPECT_EQ(platform::Bundle::pathForResource(QStringLiteral("Sounds/Frog"), QStringLiteral("oga")),
              sound.fileName());
    EXPECT_EQ(platform::Bundle::pathForResource(QStringLiteral("Defaults"), QStringLiteral("plist")),
              std::nullopt);
    // A folder of that name exists but is not a file, so there is no answer, just as for a missing
    // file.
    EXPECT_EQ(platform::Bundle::pathForResource(QStringLiteral("Sounds"), QString()), std::nullopt)
        << "a folder is not a resource file";
}

// The program finds its resources beside itself in a build tree and under
// share/scrivloom of the prefix it is installed in; beside it wins.
TEST_F(BundleTest, ResourcesAreFoundBesideTheProgramOrUnderItsInstallPrefix) {
    const QDir programFolder(QCoreApplication::applicationDirPath());
    const QString besideProgram = programFolder.filePath(QStringLiteral("Resources"));
    const QString underPrefix = programFolder.filePath(QStringLiteral("../share/scrivloom/Resources"));
    // Neither folder may exist beforehand, so the nullopt below comes from the search itself. The
    // test then creates both folders and removes them at the end.
    ASSERT_FALSE(QFileInfo::exists(besideProgram));
    ASSERT_FALSE(QFileInfo::exists(programFolder.filePath(QStringLiteral("../share"))));
    EXPECT_EQ(platform::Bundle::resourceDirectory(), std::nullopt);

    ASSERT_TRUE(QDir().mkpath(underPrefix));
    // The expected path goes through cleanPath because the prefix path contains "..".
    EXPECT_EQ(platform::Bundle::resourceDirectory(), QDir::cleanPath(underPrefix));
    ASSERT_TRUE(QDir().mkpath(besideProgram));
    // With both folders present, the one beside the program is chosen.
    EXPECT_EQ(platform::Bundle::resourceDirectory(), QDir::cleanPath(besideProgram));

    QDir(besideProgram).removeRecursively();
    QDir(programFolder.filePath(QStringLiteral("../share"))).removeRecursively();
}

TEST_F(BundleTest, TheShippedResourcesHoldTheDefaultsAndARealOggSound) {
    platform::Bundle::setResourceDirectory(QStringLiteral(SCRIVLOOM_RESOURCES_DIR));
    EXPECT_TRUE(platform::Bundle::pathForResource(QStringLiteral("Defaults"), QStringLiteral("plist")));
    const auto frog = platform::Bundle::pathForResource(QStringLiteral("Sounds/Frog"), QStringLiteral("oga"));
    ASSERT_TRUE(frog);
    QFile file(*frog);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The first bytes must be the Ogg page marker, with a vorbis header somewhere in the file.
    // This shows the sound is a real Ogg file and not an empty placeholder.
    EXPECT_TRUE(bytes.startsWith("OggS"));
    EXPECT_TRUE(bytes.contains("vorbis"));
}

}  // namespace
