/*
 * Tests for writing and reading record files: which record names map to files, round trips of
 * every field kind and the metadata, size bounds, damaged input, asset copies and the temporary
 * files of a write. Most tests write a record with writeRecordFile into a TempDir, then read it
 * back with readRecordFile, giving a cache folder for asset copies, or with readRecordMetadata,
 * and check either the RecordResult's record or its error code and message. Several tests
 * hand-write plist XML to push the reader down its failure paths. Asset fields come back as copies
 * in the cache folder, and those copies live only as long as the records that hold them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <map>

#include "Platform/CloudKit/RecordFile.h"
#include "tests/support/SmallFilesystem.h"
#include "tests/support/TempDir.h"

namespace {

using namespace platform::cloudkit;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Keeps only the permission bits. If stat fails, info stays zeroed and the mode reads as 0, so an
// expectation such as 0600 fails instead of passing by accident.
unsigned modeOf(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

// Lets dates in the expectations be written as whole seconds since the epoch.
Date at(std::int64_t secondsSinceEpoch) {
    return Date(std::chrono::seconds(secondsSinceEpoch));
}

// By the cases below, a name maps to "<name>.record" only if it is non-empty, has no leading dot,
// no slash, space or non-ASCII byte, and is at most 200 bytes; 200 'x' is accepted and 201 is not.
TEST(RecordFileName, AcceptsOnlyNamesThatStayAPlainVisibleFileInTheFolder) {
    struct Case {
        std::string name;
        std::optional<std::string> file;
    };
    const Case cases[] = {
        {"ckNoteRecordName", "ckNoteRecordName.record"},
        {"a.b_c-9", "a.b_c-9.record"},
        {"", std::nullopt},
        {".hidden", std::nullopt},
        {"..", std::nullopt},
        {"../escape", std::nullopt},
        {"sub/dir", std::nullopt},
        {"space name", std::nullopt},
        {"caf\xC3\xA9", std::nullopt},
        {std::string(200, 'x'), std::string(200, 'x') + ".record"},
        {std::string(201, 'x'), std::nullopt},
    };
    // Streaming the name labels the failing case, which matters for the long names that differ
    // only in length.
    for (const Case& c : cases) {
        EXPECT_EQ(recordFileName(c.name), c.file) << c.name;
    }
}

// Temporary files begin with a dot and carry a suffix after ".record", so only names that end
// exactly in ".record" with a stem before it count as records.
TEST(RecordFileName, TemporaryAndForeignFilesAreNotRecords) {
    EXPECT_TRUE(isRecordFileName("ckNoteRecordName.record"));
    EXPECT_FALSE(isRecordFileName(".ckNoteRecordName.record.a1B2c3"));
    EXPECT_FALSE(isRecordFileName("ckNoteRecordName.record.tmp"));
    EXPECT_FALSE(isRecordFileName(".record"));
    EXPECT_FALSE(isRecordFileName("notes.txt"));
}

TEST(RecordFile, EveryKindOfFieldAndTheMetadataSurviveAWriteAndARead) {
    support::TempDir folder;
    // The explicit length of 11 keeps the embedded NUL and the "tail" after it; constructing from
    // the literal alone would stop at the NUL.
    support::writeFile(folder / "source", std::string("caf\xC3\xA9\n\0tail", 11));
    Record record("ckTextContentsKey", RecordID{"ckNoteRecordName"});
    record.setObject("text", std::string("h\xC3\xA9llo"));
    record.setObject("count", std::int64_t{-42});
    record.setObject("ratio", 0.25);
    record.setObject("when", at(1'700'000'000));
    record.setObject("ckTextContentsKey", Asset(folder / "source"));
    record.setMetadata({at(1'600'000'000), at(1'700'000'123), "0123456789abcdef", 1'700'000'125});

    const fs::path file = folder / "ckNoteRecordName.record";
    ASSERT_FALSE(writeRecordFile(file, record).has_value());
    // The record file is written readable by its owner only.
    EXPECT_EQ(modeOf(file), 0600u);

    // The cache folder does not exist yet; the read creates it (0700, checked below) to hold the
    // asset copy.
    const RecordResult read = readRecordFile(file, folder / "assets");
    // gtest builds the message only when the assertion fails, so error is dereferenced only when
    // there is no record.
    ASSERT_TRUE(read.record.has_value()) << read.error->localizedDescription;
    const Record& back = *read.record;
    EXPECT_EQ(back.recordType(), "ckTextContentsKey");
    EXPECT_EQ(back.recordID().recordName, "ckNoteRecordName");
    EXPECT_EQ(back.creationDate(), at(1'600'000'000));
    EXPECT_EQ(back.modificationDate(), at(1'700'000'123));
    EXPECT_EQ(back.recordChangeTag(), "0123456789abcdef");
    EXPECT_EQ(back.changeCounter(), 1'700'000'125);
    EXPECT_EQ(std::get<std::string>(*back.objectForKey("text")), "h\xC3\xA9llo");
    EXPECT_EQ(std::get<std::int64_t>(*back.objectForKey("count")), -42);
    EXPECT_EQ(std::get<double>(*back.objectForKey("ratio")), 0.25);
    EXPECT_EQ(std::get<Date>(*back.objectForKey("when")), at(1'700'000'000));
    const auto* asset = std::get_if<Asset>(back.objectForKey("ckTextContentsKey"));
    ASSERT_NE(asset, nullptr);
    // The asset read back is a copy in the cache, not the file the record was written from.
    EXPECT_NE(asset->fileURL(), folder / "source");
    EXPECT_EQ(support::readFile(asset->fileURL()), std::string("caf\xC3\xA9\n\0tail", 11));
    EXPECT_EQ(modeOf(asset->fileURL()), 0600u);
    EXPECT_EQ(modeOf(folder / "assets"), 0700u);
}

TEST(RecordFile, TheRecordOfANoteOfTenMegabytesReadsBackWhole) {
    // Its Base64 is more than an XML parser takes in one text node by default.
    support::TempDir folder;
    // (i * 7919) >> 3 spreads every byte value through the note, so any Base64 slip shows up in
    // the comparison.
    std::string note(std::size_t(10) << 20, '\0');
    for (std::size_t i = 0; i < note.size(); ++i) {
        note[i] = static_cast<char>((i * 7919) >> 3);
    }
    // Ending in "tail" makes a copy cut short, or padded with zeros, differ at the very end.
    note.replace(note.size() - 4, 4, "tail");
    support::writeFile(folder / "source", note);
    Record record("ckTextContentsKey", RecordID{"ckNoteRecordName"});
    record.setObject("ckTextContentsKey", Asset(folder / "source"));
    record.setMetadata({at(1'600'000'000), at(1'700'000'123), "0123456789abcdef", 1'700'000'125});
    const fs::path file = folder / "ckNoteRecordName.record";
    ASSERT_FALSE(writeRecordFile(file, record).has_value());

    // The metadata reader goes through the same 10 MiB of Base64 as the full read below, and both
    // must succeed.
    const RecordResult metadata = readRecordMetadata(file);
    ASSERT_TRUE(metadata.record.has_value()) << metadata.error->localizedDescription;
    EXPECT_EQ(metadata.record->recordChangeTag(), "0123456789abcdef");
    const RecordResult read = readRecordFile(file, folder / "assets");
    ASSERT_TRUE(read.record.has_value()) << read.error->localizedDescription;
    EXPECT_EQ(read.record->recordChangeTag(), "0123456789abcdef");
    const auto* asset = std::get_if<Asset>(read.record->objectForKey("ckTextContentsKey"));
    ASSERT_NE(asset, nullptr);
    // EXPECT_TRUE on == keeps a failure from printing two 10 MiB strings.
    EXPECT_TRUE(support::readFile(asset->fileURL()) == note);
}

TEST(RecordFile, ARecordAsLargeAsThatOfTheLargestNotesIsReadAndALargerFileIsNot) {
    support::TempDir folder;
    support::writeFile(folder / "source", "the note");
    Record record("ckTextContentsKey", RecordID{"ckNoteRecordName"});
    record.setObject("ckTextContentsKey", Asset(folder / "source"));
    record.setMetadata({at(1'600'000'000), at(1'700'000'123), "0123456789abcdef", 1'700'000'125});
    const fs::path file = folder / "ckNoteRecordName.record";
    ASSERT_FALSE(writeRecordFile(file, record).has_value());
    // The record of a note of 200 MB is over 280 MB, more than the largest
    // file of settings; layout after the record's end stands in for the
    // Base64 that would make it so, without a note of that size in memory.
    {
        // Appending 290 MiB of newlines after the plist's end makes the file about 304,000,000
        // bytes while the record itself stays tiny.
        std::ofstream out(file, std::ios::binary | std::ios::app);
        const std::string blanks(std::size_t(1) << 20, '\n');
        for (int i = 0; i < 290; ++i) {
            out << blanks;
        }
    }
    // A file of that size is still read, so the size limit lies above it.
    const RecordResult read = readRecordFile(file, folder / "assets");
    ASSERT_TRUE(read.record.has_value()) << read.error->localizedDescription;
    EXPECT_EQ(support::readFile(std::get<Asset>(*read.record->objectForKey("ckTextContentsKey")).fileURL()),
              "the note");

    // Beyond the record of any note the file is not read at all.
    fs::resize_file(file, std::uintmax_t(512) << 20);
    // resize_file pads the file with zero bytes up to 512 MiB; a file of that size is reported as
    // CorruptRecord rather than read.
    const RecordResult tooLarge = readRecordFile(file, folder / "assets");
    EXPECT_FALSE(tooLarge.record.has_value());
    ASSERT_TRUE(tooLarge.error.has_value());
    EXPECT_EQ(tooLarge.error->code, ErrorCode::CorruptRecord);
}

TEST(RecordFile, AFetchedAssetCopyIsDeletedWithTheLastRecordThatHoldsIt) {
    support::TempDir folder;
    support::writeFile(folder / "source", "text");
    Record record("T", RecordID{"r"});
    record.setObject("a", Asset(folder / "source"));
    ASSERT_FALSE(writeRecordFile(folder / "r.record", record).has_value());

    fs::path copy;
    {
        std::optional<Record> outer;
        {
            RecordResult read = readRecordFile(folder / "r.record", folder / "assets");
            ASSERT_TRUE(read.record.has_value());
            copy = std::get<Asset>(*read.record->objectForKey("a")).fileURL();
            // Copying the record into outer gives the asset copy a second holder, so it must
            // outlive read's scope.
            outer = read.record;
        }
        EXPECT_TRUE(fs::exists(copy));
    }
    // Once outer, the last holder, is gone, the copy is deleted, while the source the record was
    // written from stays.
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_TRUE(fs::exists(folder / "source"));
}

TEST(RecordFile, MissingAndDamagedFilesAreReportedAsSuch) {
    support::TempDir folder;
    // A record file that does not exist is UnknownItem, not damage.
    RecordResult missing = readRecordFile(folder / "r.record", folder / "assets");
    ASSERT_TRUE(missing.error.has_value());
    EXPECT_EQ(missing.error->code, ErrorCode::UnknownItem);

    // Empty input, XML cut off mid-element, a root that is not a dictionary, a dictionary without
    // recordType and fields, a field of unsupported type, and a field dictionary without an
    // "asset" key: each must be CorruptRecord.
    const std::string damaged[] = {
        "",
        "<?xml version=\"1.0\"?><plist><dict><key>recordName</key><string>r</str",
        "<plist><array/></plist>",
        "<plist><dict><key>recordName</key><string>r</string></dict></plist>",
        "<plist><dict><key>recordName</key><string>r</string><key>recordType</key><string>T</string>"
        "<key>fields</key><dict><key>f</key><true/></dict></dict></plist>",
        "<plist><dict><key>recordName</key><string>r</string><key>recordType</key><string>T</string>"
        "<key>fields</key><dict><key>f</key><dict><key>other</key><data>AA==</data></dict></dict>"
        "</dict></plist>",
    };
    for (const std::string& bytes : damaged) {
        support::writeFile(folder / "r.record", bytes);
        RecordResult read = readRecordFile(folder / "r.record", folder / "assets");
        EXPECT_FALSE(read.record.has_value()) << bytes;
        ASSERT_TRUE(read.error.has_value()) << bytes;
        EXPECT_EQ(read.error->code, ErrorCode::CorruptRecord) << bytes;
    }
}

// A record's name and change tag go to the settings and are compared at every
// pull: one longer than a name may be is damage, however well-formed.
TEST(RecordFile, ANameTypeOrChangeTagLongerThanTheBoundMakesADamagedRecord) {
    // Each of the three strings in turn is set to the bound, one byte past it and 5 MiB, while the
    // other two keep short values.
    support::TempDir folder;
    const fs::path file = folder / "r.record";
    // Taking key by value turns each literal into a std::string, which the message concatenations
    // below need.
    for (const std::string key : {"recordName", "recordType", "recordChangeTag"}) {
        for (const std::size_t length : {kLongestNameOrTag, kLongestNameOrTag + 1, std::size_t(5) << 20}) {
            std::map<std::string, std::string> strings = {
                {"recordName", "r"}, {"recordType", "T"}, {"recordChangeTag", "0123456789abcdef"}};
            strings[key] = std::string(length, 'a');
            std::string xml = "<plist><dict>";
            // std::map walks its keys in sorted order, so the XML lists recordChangeTag,
            // recordName, recordType, fields; the reader must not depend on the order of keys.
            for (const auto& [name, value] : strings) {
                xml += "<key>" + name + "</key><string>" + value + "</string>";
            }
            xml += "<key>fields</key><dict/></dict></plist>";
            support::writeFile(file, xml);
            const std::string name = key + " of " + std::to_string(length) + " bytes";
            // The full read and the metadata read must agree on both the accepted and the rejected
            // lengths.
            for (const RecordResult& read :
                 {readRecordFile(file, folder / "assets"), readRecordMetadata(file)}) {
                if (length <= kLongestNameOrTag) {
                    ASSERT_TRUE(read.record.has_value()) << name;
                    EXPECT_EQ(read.record->recordID().recordName, strings["recordName"]) << name;
                    EXPECT_EQ(read.record->recordType(), strings["recordType"]) << name;
                    EXPECT_EQ(read.record->recordChangeTag(), strings["recordChangeTag"]) << name;
                    continue;
                }
                EXPECT_FALSE(read.record.has_value()) << name;
                ASSERT_TRUE(read.error.has_value()) << name;
                EXPECT_EQ(read.error->code, ErrorCode::CorruptRecord) << name;
                // The message names the file, the offending key and the bound, so a user can tell
                // which record is damaged and why.
                EXPECT_EQ(read.error->localizedDescription,
                          "The record file " + file.string() + " is damaged: its " + key +
                              " is longer than " + std::to_string(kLongestNameOrTag) + " bytes")
                    << name;
            }
        }
    }
}

// The error_code overload keeps a cache folder that was never created from throwing, so it counts
// as holding no files.
std::size_t filesIn(const fs::path& folder) {
    std::error_code ignored;
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder, ignored), {}));
}

// A record of one asset field "a" holding the Base64 `data`, with what
// follows the field's dictionary in `after`.
std::string assetRecord(const std::string& data, const std::string& after = "") {
    // For example assetRecord("AA==") is a record of type T named r whose field a is an asset of
    // one zero byte.
    return "<plist><dict><key>recordName</key><string>r</string><key>recordType</key><string>T</string>"
           "<key>fields</key><dict><key>a</key><dict><key>asset</key><data>" +
           data + "</data></dict>" + after + "</dict></dict></plist>";
}

// good is 1 MiB of 'A', a length divisible by 4, so on its own it is valid Base64 decoding to
// 786,432 zero bytes; each case spoils it in one way.
TEST(RecordFile, ADamagedAssetFailsTheReadWithItsReasonAndLeavesNoCopy) {
    support::TempDir folder;
    // Long enough to be read in many pieces.
    const std::string good(std::size_t(1) << 20, 'A');
    struct Case {
        std::string name;
        std::string bytes;
        std::string reason;
    };
    // An entity fails because it decodes to '&', which is not Base64, and the last case fails only
    // after the asset before it has been decoded whole.
    const Case cases[] = {
        {"a foreign character far into the data", assetRecord(good + "A$AA" + good),
         "line 1: bad Base64 in <data>"},
        {"a lone last character", assetRecord(good + "A"), "line 1: bad Base64 in <data>"},
        {"data after padding", assetRecord(good + "AA==AAAA"), "line 1: bad Base64 in <data>"},
        {"an element inside the data", assetRecord(good + "<b/>" + good),
         "line 1: unexpected <b> inside <data>"},
        {"an entity inside the data", assetRecord(good + "&amp;" + good), "line 1: bad Base64 in <data>"},
        {"cut off inside the data", assetRecord(good).substr(0, 200 + good.size() / 2),
         "line 1: Premature end of data in tag data line 1"},
        {"a second asset that is damaged",
         assetRecord(good, "<key>b</key><dict><key>asset</key><data>A</data></dict>"),
         "line 1: bad Base64 in <data>"},
        {"a later field of no known type", assetRecord(good, "<key>z</key><true/>"),
         "the field z has a value of no known type"},
    };
    for (const Case& c : cases) {
        const fs::path file = folder / "r.record";
        support::writeFile(file, c.bytes);
        const RecordResult read = readRecordFile(file, folder / "assets");
        EXPECT_FALSE(read.record.has_value()) << c.name;
        ASSERT_TRUE(read.error.has_value()) << c.name;
        EXPECT_EQ(read.error->code, ErrorCode::CorruptRecord) << c.name;
        EXPECT_EQ(read.error->localizedDescription,
                  "The record file " + file.string() + " is damaged: " + c.reason)
            << c.name;
        // No copy is left behind, even where the first asset was decoded in full before the later
        // failure.
        EXPECT_EQ(filesIn(folder / "assets"), 0u) << c.name;
        // The metadata of a damaged document is no more read than its
        // fields; a field of no known type is only the fields' concern.
        const RecordResult metadata = readRecordMetadata(file);
        // Every reason except the unknown-type field starts with "line", marking a fault in the
        // document itself; only for that remaining case does readRecordMetadata still succeed.
        EXPECT_EQ(metadata.record.has_value(), !c.reason.starts_with("line")) << c.name;
    }
}

// The field a appears twice, and the later value replaces the earlier one.
TEST(RecordFile, AFieldGivenTwiceKeepsItsLastAssetAndNoCopyOfTheFirst) {
    support::TempDir folder;
    // "first" and "second" in Base64.
    support::writeFile(
        folder / "r.record",
        assetRecord("Zmlyc3Q=", "<key>a</key><dict><key>asset</key><data>c2Vjb25k</data></dict>"));
    {
        const RecordResult read = readRecordFile(folder / "r.record", folder / "assets");
        ASSERT_TRUE(read.record.has_value()) << read.error->localizedDescription;
        EXPECT_EQ(support::readFile(std::get<Asset>(*read.record->objectForKey("a")).fileURL()), "second");
        // Only the copy of the later asset sits in the cache; the copy of the earlier one is
        // already gone.
        EXPECT_EQ(filesIn(folder / "assets"), 1u);
    }
    // Once the record leaves scope, its copy goes too.
    EXPECT_EQ(filesIn(folder / "assets"), 0u);
}

TEST(RecordFile, AnAssetTheCacheCannotHoldIsKeptElsewhereWhole) {
    support::TempDir folder;
    // The 1 MiB asset is four times the size of the 256 KiB filesystem below, so copying it into
    // that cache runs out of space partway through.
    std::string note(std::size_t(1) << 20, '\0');
    for (std::size_t i = 0; i < note.size(); ++i) {
        note[i] = static_cast<char>((i * 7919) >> 3);
    }
    support::writeFile(folder / "source", note);
    Record record("T", RecordID{"r"});
    record.setObject("a", Asset(folder / "source"));
    ASSERT_FALSE(writeRecordFile(folder / "r.record", record).has_value());

    // A file where the cache folder should be, and a cache that fills up
    // part of the way into the asset.
    support::writeFile(folder / "occupied", "x");
    fs::create_directory(folder / "small");
    support::SmallFilesystem small(folder / "small", std::size_t(256) << 10);
    std::vector<fs::path> caches = {folder / "occupied"};
    // Mounting can fail where the test is not allowed to mount; then only the cache blocked by a
    // plain file is tried.
    if (small.mounted()) {
        caches.push_back(folder / "small" / "assets");
    }
    for (const fs::path& cache : caches) {
        const RecordResult read = readRecordFile(folder / "r.record", cache);
        // A cache that cannot be created, or one that fills up, still yields a whole copy kept
        // somewhere else.
        ASSERT_TRUE(read.record.has_value()) << cache << ": " << read.error->localizedDescription;
        const fs::path copy = std::get<Asset>(*read.record->objectForKey("a")).fileURL();
        EXPECT_TRUE(support::readFile(copy) == note) << cache;
        EXPECT_EQ(modeOf(copy), 0600u) << cache;
        // Nothing is left in the small cache; in the case blocked by a plain file that folder
        // never exists and counts as empty.
        EXPECT_EQ(filesIn(folder / "small" / "assets"), 0u) << cache;
    }
}

TEST(RecordFile, AnAssetThatCannotBeReadStopsTheWriteAndKeepsTheOldRecord) {
    support::TempDir folder;
    Record old("T", RecordID{"r"});
    old.setObject("v", std::string("old"));
    ASSERT_FALSE(writeRecordFile(folder / "r.record", old).has_value());

    Record broken("T", RecordID{"r"});
    broken.setObject("a", Asset(folder / "does-not-exist"));
    // The failed write reports AssetFileNotFound and must leave r.record untouched.
    const auto error = writeRecordFile(folder / "r.record", broken);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code, ErrorCode::AssetFileNotFound);
    const RecordResult read = readRecordFile(folder / "r.record", folder / "assets");
    ASSERT_TRUE(read.record.has_value());
    EXPECT_EQ(std::get<std::string>(*read.record->objectForKey("v")), "old");
}

TEST(RecordFile, AWriterKilledBeforeItsRenameLeavesThePreviousRecordWhole) {
    support::TempDir folder;
    Record previous("T", RecordID{"r"});
    previous.setObject("v", std::string("previous"));
    ASSERT_FALSE(writeRecordFile(folder / "r.record", previous).has_value());

    // What a writer killed after writing half of its temporary file leaves.
    Record next("T", RecordID{"r"});
    next.setObject("v", std::string("next"));
    // The next record is written under another name only to get the exact bytes a real write would
    // produce.
    ASSERT_FALSE(writeRecordFile(folder / "next.record", next).has_value());
    const std::string whole = support::readFile(folder / "next.record");
    fs::remove(folder / "next.record");
    // Half of those bytes under ".r.record." plus a six-character suffix is what a writer killed
    // before its rename would leave.
    support::writeFile(folder / ".r.record.Zk3q9X", whole.substr(0, whole.size() / 2));

    // The reader opens only r.record, so the half-written temporary file does not affect what it
    // returns.
    const RecordResult read = readRecordFile(folder / "r.record", folder / "assets");
    ASSERT_TRUE(read.record.has_value());
    EXPECT_EQ(std::get<std::string>(*read.record->objectForKey("v")), "previous");
}

TEST(RecordFile, OnlyOldTemporaryFilesOfTheRecordAreSwept) {
    support::TempDir folder;
    // Two hours back is well past the ten-minute age passed to the sweep below.
    const auto old = fs::file_time_type::clock::now() - 2h;
    for (const char* name : {".r.record.AAAAAA", ".r.record.BBBBBB", ".r.record.long-suffix",
                             ".other.record.CCCCCC", "r.record"}) {
        support::writeFile(folder / name, "x");
        fs::last_write_time(folder / name, old);
    }
    support::writeFile(folder / ".r.record.fresh1", "x");

    // Only the two temporaries of r.record with a six-character suffix that are older than ten
    // minutes are removed; the count returned is exactly those two.
    EXPECT_EQ(removeAbandonedTemporaryFiles(folder / "r.record", std::chrono::minutes(10)), 2);
    EXPECT_FALSE(fs::exists(folder / ".r.record.AAAAAA"));
    EXPECT_FALSE(fs::exists(folder / ".r.record.BBBBBB"));
    // fresh1 has the right form but is new, so it may belong to a write still in progress.
    EXPECT_TRUE(fs::exists(folder / ".r.record.fresh1"));
    // A suffix that is not six characters long is not taken for one of the record's temporary
    // files.
    EXPECT_TRUE(fs::exists(folder / ".r.record.long-suffix"));
    // Temporary files of another record and the record file itself are never swept.
    EXPECT_TRUE(fs::exists(folder / ".other.record.CCCCCC"));
    EXPECT_TRUE(fs::exists(folder / "r.record"));
}

}  // namespace
