#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "Platform/AppKit/Bundle.h"

namespace {

class BundleTest : public ::testing::Test {
protected:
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
    EXPECT_EQ(platform::Bundle::pathForResource(QStringLiteral("Sounds/Frog"), QStringLiteral("oga")),
              sound.fileName());
    EXPECT_EQ(platform::Bundle::pathForResource(QStringLiteral("Defaults"), QStringLiteral("plist")),
              std::nullopt);
    EXPECT_EQ(platform::Bundle::pathForResource(QStringLiteral("Sounds"), QString()), std::nullopt)
        << "a folder is not a resource file";
}

TEST_F(BundleTest, TheShippedResourcesHoldTheDefaultsAndARealOggSound) {
    platform::Bundle::setResourceDirectory(QStringLiteral(SCRIVLOOM_RESOURCES_DIR));
    EXPECT_TRUE(platform::Bundle::pathForResource(QStringLiteral("Defaults"), QStringLiteral("plist")));
    const auto frog = platform::Bundle::pathForResource(QStringLiteral("Sounds/Frog"), QStringLiteral("oga"));
    ASSERT_TRUE(frog);
    QFile file(*frog);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("OggS"));
    EXPECT_TRUE(bytes.contains("vorbis"));
}

}  // namespace
