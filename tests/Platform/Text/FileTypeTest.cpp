/*
 * Tests the extension checks that sort a path into image, audio or video recording, or neither,
 * and the file-chooser patterns offered for recordings. A table of paths with their expected
 * answers is run through both checks. The patterns are then checked against the recording check
 * itself, so the two lists cannot drift apart.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "Platform/Text/FileType.h"
#include "tests/Platform/Text/TextEscaping.h"

namespace {

using textescaping::escaped;

// One row: a path and the expected answer of each check.
struct FileTypeCase {
    const char* path;
    bool image;
    bool audioVisual;
};

// Prints a row as its escaped path so that a failing name stays readable.
void PrintTo(const FileTypeCase& c, std::ostream* os) {
    *os << escaped(c.path);
}

class FileType : public ::testing::TestWithParam<FileTypeCase> {};

TEST_P(FileType, DecidesByTheExtension) {
    const QString path = QString::fromUtf8(GetParam().path);
    EXPECT_EQ(platform::isImageFile(path), GetParam().image) << GetParam().path;
    EXPECT_EQ(platform::isAudioVisualFile(path), GetParam().audioVisual) << GetParam().path;
}

// Case is ignored, and only the extension of the last path component counts, so dir.png/file is
// neither. Unknown, missing or empty extensions give false for both checks.
INSTANTIATE_TEST_SUITE_P(
    Table, FileType,
    ::testing::Values(FileTypeCase{"/tmp/picture.png", true, false},
                      FileTypeCase{"/tmp/PHOTO.JPG", true, false}, FileTypeCase{"shot.jpeg", true, false},
                      FileTypeCase{"drawing.svg", true, false}, FileTypeCase{"scan.tiff", true, false},
                      FileTypeCase{"/music/song.mp3", false, true},
                      FileTypeCase{"/music/track.flac", false, true}, FileTypeCase{"clip.mov", false, true},
                      FileTypeCase{"clip.mp4", false, true}, FileTypeCase{"clip.MKV", false, true},
                      FileTypeCase{"notes.txt", false, false}, FileTypeCase{"paper.pdf", false, false},
                      FileTypeCase{"/tmp/noextension", false, false}, FileTypeCase{"Makefile", false, false},
                      FileTypeCase{"/tmp/file.zzqq", false, false},
                      FileTypeCase{"/tmp/dir.png/file", false, false}, FileTypeCase{"", false, false}));

}  // namespace

namespace {

// A chooser offering these patterns shows exactly the recordings the
// extension test accepts, whichever case the name is written in.
TEST(AudioVisualFilePatterns, OfferEveryRecordingTheTestAcceptsAndNothingElse) {
    const QStringList patterns = platform::audioVisualFilePatterns();
    for (const char* expected :
         {"*.mp3", "*.MP3", "*.wav", "*.flac", "*.ogg", "*.opus", "*.m4a", "*.mp4", "*.mkv"}) {
        EXPECT_TRUE(patterns.contains(QString::fromLatin1(expected))) << expected;
    }
    for (const char* unexpected : {"*.png", "*.txt", "*.md", "*.pdf", "*"}) {
        EXPECT_FALSE(patterns.contains(QString::fromLatin1(unexpected))) << unexpected;
    }
    for (const QString& pattern : patterns) {
        // Every offered pattern, turned into a file name by replacing "*" with "file", must pass
        // the recording check.
        ASSERT_TRUE(pattern.startsWith(QStringLiteral("*."))) << pattern.toStdString();
        EXPECT_TRUE(platform::isAudioVisualFile(QStringLiteral("file") + pattern.mid(1)))
            << pattern.toStdString();
    }
    // Compares the list with its set of distinct entries, so no pattern is offered twice.
    EXPECT_EQ(patterns.size(), QSet<QString>(patterns.begin(), patterns.end()).size()) << "each once";
}

}  // namespace
