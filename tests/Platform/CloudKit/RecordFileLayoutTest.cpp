#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <array>
#include <cstdio>
#include <functional>

#include "Platform/CloudKit/RecordFile.h"
#include "tests/support/TempDir.h"

namespace {

using namespace platform::cloudkit;
namespace fs = std::filesystem;

// Records written by earlier versions are read by every machine that shares
// the sync folder, and a sync tool sends every changed byte: the layout of a
// record file stays exactly what the files below hold.
const fs::path kRecords = fs::path(SCRIVLOOM_RECORD_FIXTURES);

Date at(std::int64_t secondsSinceEpoch) {
    return Date(std::chrono::seconds(secondsSinceEpoch));
}

std::string sha256Of(const std::string& bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

// Bytes of every value, runs of accented text among them, so that every
// Base64 character and every place of a byte in its group of three occur.
std::string mixedBytes(std::size_t size) {
    const std::string prose = "na\xC3\xAFve caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x93\x9D\n";
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = (i / 4096) % 2 == 0 ? prose[i % prose.size()] : static_cast<char>((i * 7919) >> 3);
    }
    return bytes;
}

struct Layout {
    std::string name;
    // Makes the record, with its asset files in `folder`.
    std::function<Record(const fs::path& folder)> make;
};

Record noteRecord(const fs::path& folder, const std::string& text) {
    support::writeFile(folder / "note", text);
    Record record("ckTextContentsKey", RecordID{"ckNoteRecordName"});
    record.setObject("ckTextContentsKey", Asset(folder / "note"));
    return record;
}

const Layout kLayouts[] = {
    {"small",
     [](const fs::path& folder) {
         Record record = noteRecord(folder, "The note.\nIts second line.\n");
         record.setMetadata({at(1'600'000'000), at(1'700'000'123), "0123456789abcdef", 1'700'000'125});
         return record;
     }},
    {"empty-asset-never-saved", [](const fs::path& folder) { return noteRecord(folder, ""); }},
    {"several-fields",
     [](const fs::path& folder) {
         // Assets whose sizes end a Base64 line exactly, and one and two
         // bytes past it, at the depth where a field's asset is written.
         support::writeFile(folder / "a", mixedBytes(39 * 3));
         support::writeFile(folder / "b", mixedBytes(39 * 3 + 1));
         support::writeFile(folder / "c", mixedBytes(39 * 3 + 2));
         Record record("T", RecordID{"several.fields_1"});
         record.setObject("a", Asset(folder / "a"));
         record.setObject("b", Asset(folder / "b"));
         record.setObject("c", Asset(folder / "c"));
         record.setObject("caf\xC3\xA9 & <key>", std::string("x < y & z > w\r\nline \xC3\xA9\x01\xFF end"));
         record.setObject("count", std::int64_t{-42});
         record.setObject("ratio", 0.1);
         record.setObject("when", at(1'700'000'000));
         record.setMetadata({at(1'500'000'000), at(1'500'000'001), "fedcba9876543210", 7});
         return record;
     }},
};

TEST(RecordFileLayout, RecordsAreWrittenByteForByteAsBefore) {
    for (const Layout& layout : kLayouts) {
        support::TempDir folder;
        const fs::path file = folder / "r.record";
        ASSERT_FALSE(writeRecordFile(file, layout.make(folder.path())).has_value()) << layout.name;
        EXPECT_EQ(support::readFile(file), support::readFile(kRecords / (layout.name + ".record")))
            << layout.name;
    }
}

TEST(RecordFileLayout, TheRecordOfANoteOfSomeMegabytesIsWrittenByteForByteAsBefore) {
    support::TempDir folder;
    Record record = noteRecord(folder.path(), mixedBytes((std::size_t(3) << 20) + 1));
    record.setMetadata({at(1'600'000'000), at(1'700'000'123), "0123456789abcdef", 1'700'000'125});
    const fs::path file = folder / "r.record";
    ASSERT_FALSE(writeRecordFile(file, record).has_value());
    const std::string written = support::readFile(file);
    // The file itself would be megabytes in the tree: its size and digest
    // stand for it, and its first and last lines show where it went astray.
    std::string expected = support::readFile(kRecords / "large.sha256");
    EXPECT_EQ(std::to_string(written.size()) + " " + sha256Of(written) + "\n", expected)
        << written.substr(0, 600) << "\n...\n"
        << written.substr(written.size() - 600);
}

}  // namespace
