#include <gtest/gtest.h>

#include <QStringEncoder>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "Application/Editor/TextFile.h"
#include "tests/support/ResidentPages.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// readTextOnly() decodes a slice of 256 KiB at a time; texts of a few slices
// with sequences of every length put slice ends inside them.
constexpr std::size_t kSliceBytes = std::size_t(1) << 18;

const std::vector<std::string> kValidPieces = {
    "plain words ",
    "\r\n",
    "\n",
    "\t",
    "\xC3\xA9",                  // é
    "\xE2\x82\xAC",              // €
    "\xF0\x9F\x98\x80",          // a scalar of a surrogate pair
    "\xEF\xBB\xBF",              // a byte-order mark inside the text
    "\xE4\xB8\xAD\xE6\x96\x87",  // two CJK characters
};

const std::vector<std::string> kInvalidPieces = {
    "\x80", "\xFF", "\xC0\xAF", "\xED\xA0\x80", "\xE2\x82", "\xF0\x9F\x98",
};

std::string randomText(std::mt19937& random, std::size_t size) {
    std::uniform_int_distribution<std::size_t> pick(0, kValidPieces.size() - 1);
    std::string text;
    while (text.size() < size) {
        text += kValidPieces[pick(random)];
    }
    return text;
}

void expectSameRead(const fs::path& file) {
    const scrivloom::TextFileRead whole = scrivloom::readTextFile(file);
    const scrivloom::TextFileRead only = scrivloom::readTextOnly(file);
    ASSERT_EQ(only.text.has_value(), whole.text.has_value());
    if (whole.text) {
        EXPECT_TRUE(*only.text == *whole.text);
    }
    EXPECT_EQ(only.failure, whole.failure);
    EXPECT_FALSE(only.bytes.has_value());
}

TEST(ReadTextOnly, DecodesRandomTextsAsTheWholeFileReadDoes) {
    support::TempDir folder;
    std::mt19937 random(20261213);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        // Shifting the text by a few bytes moves each slice end to another
        // byte of whatever sequence lies there.
        const std::string text =
            std::string(std::size_t(round % 4), 'a') + randomText(random, 2 * kSliceBytes + 77);
        support::writeFile(folder / "note.txt", text);
        expectSameRead(folder / "note.txt");
    }
}

// A long text is decoded in parts of about 2 MiB on several threads, each
// part starting at the first sequence from an even share of the bytes.
constexpr std::size_t kPartBytes = std::size_t(2) << 20;

TEST(ReadTextOnly, DecodesLongTextsInPartsAsTheWholeFileReadDoes) {
    support::TempDir folder;
    std::mt19937 random(1213);
    const std::string text = randomText(random, 3 * kPartBytes);
    for (std::size_t shift = 0; shift < 4; ++shift) {
        SCOPED_TRACE(shift);
        // Each shift moves the even shares onto another byte of a sequence.
        support::writeFile(folder / "note.txt", std::string(shift, 'a') + text);
        expectSameRead(folder / "note.txt");
    }
    // The mark of a UTF-8 text stays part of it; only the first part has it.
    support::writeFile(folder / "note.txt", "\xEF\xBB\xBF" + text);
    expectSameRead(folder / "note.txt");
    EXPECT_EQ(scrivloom::readTextOnly(folder / "note.txt").text->front(), QChar(0xFEFF));
}

// Parts whose bytes decode to very different numbers of units (four bytes to
// two units, three to one, one to one) still join in order with nothing
// between them.
TEST(ReadTextOnly, JoinsPartsThatShrinkUnevenly) {
    support::TempDir folder;
    std::string text;
    for (const std::string& piece :
         {std::string("\xF0\x9F\x98\x80"), std::string("a"), std::string("\xE2\x82\xAC"), std::string("\r\n"),
          std::string("\xC3\xA9")}) {
        while (text.size() % kPartBytes < kPartBytes - 8) {
            text += piece;
        }
        text += std::string(8 - text.size() % 8, 'z');
    }
    support::writeFile(folder / "note.txt", text);
    expectSameRead(folder / "note.txt");
    ASSERT_TRUE(scrivloom::readTextOnly(folder / "note.txt").text);
}

// A note is read into room for one unit a byte, enough for any text; what
// a note of longer characters does not fill holds no memory.
TEST(ReadTextOnly, TheRoomANoteDidNotFillIsNotResident) {
    support::TempDir folder;
    std::string text;
    // Three bytes to two units: the text fills two thirds of its room.
    while (text.size() < 4 * kPartBytes) {
        text +=
            "\xC3\xA9"
            "a";
    }
    support::writeFile(folder / "note.txt", text);
    const std::optional<QString> read = scrivloom::readTextOnly(folder / "note.txt").text;
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), qsizetype(text.size() / 3 * 2));
    EXPECT_EQ(support::residentPages(read->constData() + read->size(),
                                     read->constData() + read->size() + read->data_ptr().freeSpaceAtEnd()),
              0u)
        << "of the room for " << read->data_ptr().freeSpaceAtEnd() << " more units";
}

TEST(ReadTextOnly, RefusesAnInvalidSequenceInAnyPartOfALongText) {
    support::TempDir folder;
    std::mt19937 random(99);
    const std::string text = randomText(random, 3 * kPartBytes);
    for (const std::string& invalid : {kInvalidPieces[0], kInvalidPieces[4], kInvalidPieces[5]}) {
        // The first part, at a share's even start, inside a later part and at the end.
        for (const std::size_t at : {std::size_t(10), text.size() / 3, text.size() / 3 + 1,
                                     text.size() / 2 + std::size_t(random() % 1000), text.size()}) {
            SCOPED_TRACE(testing::Message() << "invalid piece of " << invalid.size() << " bytes at " << at);
            support::writeFile(folder / "note.txt", text.substr(0, at) + invalid + text.substr(at));
            expectSameRead(folder / "note.txt");
            EXPECT_FALSE(scrivloom::readTextOnly(folder / "note.txt").text);
        }
    }
}

TEST(ReadTextOnly, RefusesAnInvalidSequenceWhereverItLies) {
    support::TempDir folder;
    std::mt19937 random(7);
    const std::string text = randomText(random, 2 * kSliceBytes + 100);
    for (const std::string& invalid : kInvalidPieces) {
        // At a slice end, just after it, somewhere random and at the very end.
        for (const std::size_t at : {kSliceBytes - 1, kSliceBytes, kSliceBytes + 1,
                                     std::size_t(random() % text.size()), text.size()}) {
            SCOPED_TRACE(testing::Message() << "invalid piece of " << invalid.size() << " bytes at " << at);
            support::writeFile(folder / "note.txt", text.substr(0, at) + invalid + text.substr(at));
            expectSameRead(folder / "note.txt");
            EXPECT_FALSE(scrivloom::readTextOnly(folder / "note.txt").text);
        }
    }
}

TEST(ReadTextOnly, ReadsTheSmallAndTheUnusualAsTheWholeFileReadDoes) {
    support::TempDir folder;
    const std::vector<std::string> contents = {
        "",
        "a",
        "\xEF\xBB\xBF",
        "\xEF\xBB\xBFtext",
        "\xC3",
        std::string("\xFF\xFE"
                    "h\0i\0",
                    6),  // UTF-16, little end first
        std::string("\xFE\xFF"
                    "\0h\0i",
                    6),  // UTF-16, big end first
        std::string("\xFF\xFE"
                    "h\0i",
                    5),  // UTF-16 of an odd length
        std::string("nul\0inside", 10),
    };
    for (const std::string& content : contents) {
        SCOPED_TRACE(testing::PrintToString(content));
        support::writeFile(folder / "note.txt", content);
        expectSameRead(folder / "note.txt");
    }
    EXPECT_EQ(*scrivloom::readTextOnly(folder / "note.txt").text,
              QStringLiteral("nul") + QChar(0) + "inside");
}

TEST(ReadTextOnly, ReadsNoFolderAndNoMissingFile) {
    support::TempDir folder;
    expectSameRead(folder.path());
    expectSameRead(folder / "missing.txt");
    EXPECT_EQ(scrivloom::readTextOnly(folder / "missing.txt").failure, "no such file");
}

// The two readers that take no more than a note may hold.
const struct {
    const char* name;
    scrivloom::TextFileRead (*read)(const fs::path&, std::uint64_t);
} kLimitedReaders[] = {{"note", scrivloom::readTextOnly}, {"outside", scrivloom::readOutsideTextFile}};

// A note's file and a file from outside are read up to the size a note may
// hold, and a byte more is refused unread (sparse files: their zero bytes
// read as text).
TEST(ReadTextOnly, ReadsANoteUpToTheLargestAndRefusesAByteMore) {
    support::TempDir folder;
    const fs::path file = folder / "note.txt";
    support::writeFile(file, "");
    for (const auto& reader : kLimitedReaders) {
        SCOPED_TRACE(reader.name);
        fs::resize_file(file, scrivloom::kLargestNote);
        scrivloom::TextFileRead read = reader.read(file, scrivloom::kLargestNote);
        EXPECT_FALSE(read.tooLarge);
        ASSERT_TRUE(read.text.has_value()) << read.failure;
        EXPECT_EQ(read.text->size(), qsizetype(scrivloom::kLargestNote));
        read = {};

        fs::resize_file(file, scrivloom::kLargestNote + 1);
        read = reader.read(file, scrivloom::kLargestNote);
        EXPECT_TRUE(read.tooLarge);
        EXPECT_FALSE(read.text.has_value());
        EXPECT_FALSE(read.bytes.has_value());
        EXPECT_EQ(read.failure,
                  file.string() + " is 100.0 MB (100,000,001 bytes), more than the 100 MB a note may hold");
        EXPECT_EQ(scrivloom::oversizeNote(file), read.failure);
    }
    fs::resize_file(file, scrivloom::kLargestNote);
    EXPECT_EQ(scrivloom::oversizeNote(file), std::nullopt);
    EXPECT_EQ(scrivloom::oversizeNote(folder.path()), std::nullopt) << "a folder is no note of any size";
}

// A UTF-16 file is saved as UTF-8, where CJK text takes half as much again:
// it is weighed by what its note would take, not by its size on disk, by the
// readers and by the check that guards a note file from being written over.
// The text spans several of oversizeNote()'s 64 KiB slices, with a surrogate
// pair cut by the first slice's end.
TEST(ReadTextOnly, AUtf16FileIsWeighedByTheUtf8ItsNoteWouldTake) {
    support::TempDir folder;
    const fs::path file = folder / "cjk.txt";
    QString text = QStringLiteral("漢");
    for (int i = 0; i < 20000; ++i) {
        text += QStringLiteral("😀");
    }
    for (int line = 0; line < 3000; ++line) {
        text += QStringLiteral("東京の空は青い\n");
    }
    const std::uint64_t utf8 = text.toUtf8().size();
    const struct {
        const char* name;
        QStringConverter::Encoding encoding;
    } orders[] = {{"little-endian", QStringConverter::Utf16LE}, {"big-endian", QStringConverter::Utf16BE}};
    for (const auto& order : orders) {
        SCOPED_TRACE(order.name);
        QStringEncoder encoder(order.encoding, QStringConverter::Flag::WriteBom);
        const QByteArray bytes = encoder.encode(text);
        support::writeFile(file, bytes.toStdString());
        const std::uint64_t onDisk = fs::file_size(file);
        ASSERT_LT(onDisk, utf8 - 1) << "the file must fit on disk";
        const std::string refusal = file.string() + " is " + scrivloom::sizeForPerson(onDisk) +
                                    " of UTF-16, " + scrivloom::sizeForPerson(utf8) +
                                    " as UTF-8, more than the " + scrivloom::sizeForPerson(utf8 - 1) +
                                    " a note may hold";
        for (const auto& reader : kLimitedReaders) {
            SCOPED_TRACE(reader.name);
            scrivloom::TextFileRead read = reader.read(file, utf8 - 1);
            EXPECT_TRUE(read.tooLarge);
            EXPECT_FALSE(read.text.has_value()) << "a text the note cannot take was read";
            EXPECT_EQ(read.failure, refusal);

            read = reader.read(file, utf8);
            EXPECT_FALSE(read.tooLarge);
            EXPECT_TRUE(read.text == text) << read.failure;
        }
        EXPECT_EQ(scrivloom::oversizeNote(file, utf8 - 1), refusal);
        EXPECT_EQ(scrivloom::oversizeNote(file, utf8), std::nullopt);
    }
}

// A UTF-32 file starts with a mark whose first two bytes are UTF-16's
// (FF FE 00 00, little end first): read as UTF-16 it would become a text of
// NUL characters in place of the note. Every reader refuses it, in both byte
// orders, short or long enough to be read in parts, as it refuses any other
// text it does not read.
TEST(ReadTextOnly, AUtf32FileIsNotTextThisProgramReads) {
    support::TempDir folder;
    const fs::path file = folder / "wide.txt";
    const auto utf32 = [](QStringConverter::Encoding encoding, const QString& text) {
        QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
        const QByteArray bytes = encoder.encode(text);
        return bytes;
    };
    QString longText;
    for (int line = 0; line < 200000; ++line) {
        longText += QStringLiteral("a line of text\n");
    }
    const struct {
        const char* name;
        QByteArray bytes;
    } rows[] = {
        {"little end first", utf32(QStringConverter::Utf32LE, QStringLiteral("hi"))},
        {"big end first", utf32(QStringConverter::Utf32BE, QStringLiteral("hi"))},
        {"only the mark, little end first", QByteArray("\xFF\xFE\0\0", 4)},
        {"only the mark, big end first", QByteArray("\0\0\xFE\xFF", 4)},
        {"long, little end first", utf32(QStringConverter::Utf32LE, longText)},
        {"long, big end first", utf32(QStringConverter::Utf32BE, longText)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        support::writeFile(file, row.bytes.toStdString());
        EXPECT_FALSE(scrivloom::decodedText(row.bytes).has_value());
        for (const auto& reader :
             {+[](const fs::path& path) { return scrivloom::readTextFile(path); },
              +[](const fs::path& path) { return scrivloom::readTextOnly(path); },
              +[](const fs::path& path) { return scrivloom::readOutsideTextFile(path); }}) {
            const scrivloom::TextFileRead read = reader(file);
            EXPECT_FALSE(read.text.has_value()) << "read as " << read.text->size() << " units";
            EXPECT_FALSE(read.tooLarge);
            EXPECT_EQ(read.failure, "neither UTF-8 nor UTF-16 text");
        }
    }
}

}  // namespace

namespace {

TEST(WriteTextFileAtomically, WritesALongTextAsItsWholeUtf8) {
    // Texts of several slices of the write, with pairs and unpaired
    // surrogates (written as "?") wherever a slice ends.
    support::TempDir folder;
    const QString pieces[] = {QStringLiteral("line\r\n"),
                              QString::fromUtf8("\xC3\xA9\xE2\x82\xAC"),
                              QString::fromUtf8("\xF0\x9F\x98\x80"),
                              QString(QChar(0xDC00)),
                              QString(QChar(0xD800)) + QChar('a'),
                              QStringLiteral("\t")};
    std::mt19937 random(41);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        QString text;
        while (text.size() < 100000 + round) {
            text += pieces[pick(random)];
        }
        ASSERT_FALSE(scrivloom::writeTextFileAtomically(folder / "note.txt", text));
        const QByteArray expected = text.toUtf8();
        EXPECT_EQ(support::readFile(folder / "note.txt"), std::string(expected.constData(), expected.size()));
    }
}

}  // namespace
