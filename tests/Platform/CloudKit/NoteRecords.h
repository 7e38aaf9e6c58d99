#pragma once

#include <filesystem>
#include <string>

#include "Platform/CloudKit/Record.h"
#include "tests/support/TempDir.h"

namespace cloudkit_test {

inline const platform::cloudkit::RecordID kNote{"ckNoteRecordName"};

// Makes note records whose text asset is a fresh file in a folder of its own.
class NoteRecords {
public:
    platform::cloudkit::Record make(const std::string& text) {
        const std::filesystem::path asset = folder_ / ("asset-" + std::to_string(++made_));
        support::writeFile(asset, text);
        platform::cloudkit::Record record("ckTextContentsKey", kNote);
        record.setObject("ckTextContentsKey", platform::cloudkit::Asset(asset));
        return record;
    }

    // The text of a note record's asset.
    static std::string textOf(const platform::cloudkit::Record& record) {
        return support::readFile(
            std::get<platform::cloudkit::Asset>(*record.objectForKey("ckTextContentsKey")).fileURL());
    }

    const std::filesystem::path& folder() const { return folder_.path(); }

private:
    support::TempDir folder_;
    int made_ = 0;
};

}  // namespace cloudkit_test
