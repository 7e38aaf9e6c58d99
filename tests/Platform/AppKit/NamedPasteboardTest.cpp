/*
 * Tests a pasteboard kept as a file named after the pasteboard, inside a pasteboards folder under
 * XDG_RUNTIME_DIR. It checks the file's contents and permission modes, the fallback when the
 * runtime folder is unset or relative, failure when the folder cannot be made, and a death on
 * names that are not plain file names. RuntimeFolder sets the variable for the span of one test.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "Platform/AppKit/NamedPasteboard.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Points XDG_RUNTIME_DIR at `folder` (unset for an empty path) for one test.
class RuntimeFolder {
public:
    explicit RuntimeFolder(const std::string& folder) {
        if (folder.empty()) {
            unsetenv("XDG_RUNTIME_DIR");
        } else {
            setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        }
    }
    // Unsets the variable on the way out rather than restoring an earlier value.
    ~RuntimeFolder() { unsetenv("XDG_RUNTIME_DIR"); }
};

unsigned modeOf(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    // If stat fails, the zero-initialised struct yields mode 0. The 0777 mask keeps only the
    // permission bits and drops the file-type bits.
    return info.st_mode & 0777;
}

TEST(NamedPasteboard, KeepsItsTextInAPrivateFileInTheRuntimeFolder) {
    support::TempDir runtime;
    RuntimeFolder folder(runtime.path().string());
    platform::NamedPasteboard pasteboard("mkStreamingPreview");
    EXPECT_EQ(pasteboard.path(), runtime / "org.scrivloom.Scrivloom" / "pasteboards" / "mkStreamingPreview");
    EXPECT_FALSE(pasteboard.string().has_value());

    ASSERT_TRUE(pasteboard.setString(QString::fromUtf16(u"café ✓\nline two")));
    // The file holds exactly the UTF-8 bytes of the text, with no added newline. For example, é
    // takes two bytes and ✓ takes three.
    EXPECT_EQ(support::readFile(pasteboard.path()), "caf\xc3\xa9 \xe2\x9c\x93\nline two");
    EXPECT_EQ(modeOf(pasteboard.path()), 0600u);
    EXPECT_EQ(modeOf(pasteboard.path().parent_path()), 0700u);
    // A fresh instance with the same name reads the same file, so contents are shared by name
    // rather than held per object.
    EXPECT_EQ(platform::NamedPasteboard("mkStreamingPreview").string(),
              QString::fromUtf16(u"café ✓\nline two"));

    // Shorter text must replace the file whole, leaving no tail of the earlier, longer text.
    ASSERT_TRUE(pasteboard.setString(QStringLiteral("shorter")));
    EXPECT_EQ(pasteboard.string(), QStringLiteral("shorter"));
    EXPECT_TRUE(pasteboard.clearContents());
    EXPECT_FALSE(fs::exists(pasteboard.path()));
    // Clearing when the file is already gone still returns true.
    EXPECT_TRUE(pasteboard.clearContents()) << "clearing an empty pasteboard is no failure";
}

TEST(NamedPasteboard, WithoutAUsableRuntimeFolderUsesThePrivateCachesFolder) {
    // Both an unset variable and a relative path are rejected. The fallback path is absolute and
    // ends in the same two folder names.
    for (const std::string& runtime : {std::string(), std::string("relative/folder")}) {
        RuntimeFolder folder(runtime);
        const fs::path where = platform::NamedPasteboard::pasteboards();
        EXPECT_TRUE(where.is_absolute()) << runtime;
        EXPECT_EQ(where.filename(), "pasteboards");
        EXPECT_EQ(where.parent_path().filename(), "org.scrivloom.Scrivloom");
    }
}

TEST(NamedPasteboard, ReportsAFolderItCannotWrite) {
    support::TempDir runtime;
    // A plain file where the application folder belongs makes folder creation fail, so setString
    // returns false.
    support::writeFile(runtime / "org.scrivloom.Scrivloom", "a file where the folder should be");
    RuntimeFolder folder(runtime.path().string());
    platform::NamedPasteboard pasteboard("mkStreamingPreview");
    EXPECT_FALSE(pasteboard.setString(QStringLiteral("text")));
}

TEST(NamedPasteboardDeathTest, RefusesNamesThatAreNotPlainFileNames) {
    for (const char* name : {"", ".", "..", "../escape", "a/b"}) {
        // Each name must abort with a message containing "not a pasteboard name". The list covers
        // empty, dot, dot-dot and names with a slash.
        EXPECT_DEATH(platform::NamedPasteboard{name}, "not a pasteboard name") << name;
    }
}

}  // namespace
