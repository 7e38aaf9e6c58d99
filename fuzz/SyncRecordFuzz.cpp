// A record file in the sync folder is written by other machines and sync
// tools: whatever it holds must read as a record or be refused as damaged, and
// a record that reads must save and read back with the same name, type and
// fields.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Platform/CloudKit/RecordFile.h"

namespace {

std::filesystem::path workFolder() {
    static const std::filesystem::path folder = [] {
        std::filesystem::path made =
            std::filesystem::temp_directory_path() / ("sync-record-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(made);
        return made;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace platform::cloudkit;
    const std::filesystem::path folder = workFolder();
    const std::filesystem::path file = folder / "note.record";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const RecordResult read = readRecordFile(file, folder / "assets");
    if (!read.record) {
        if (!read.error) {
            std::abort();
        }
        return 0;
    }
    const std::filesystem::path copy = folder / "copy.record";
    if (writeRecordFile(copy, *read.record)) {
        std::abort();
    }
    const RecordResult again = readRecordFile(copy, folder / "assets");
    if (!again.record || again.record->recordType() != read.record->recordType() ||
        again.record->recordID().recordName != read.record->recordID().recordName ||
        again.record->fields().size() != read.record->fields().size()) {
        std::abort();
    }
    return 0;
}
