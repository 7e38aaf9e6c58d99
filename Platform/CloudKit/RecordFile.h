#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/CloudKit/CloudError.h"
#include "Platform/CloudKit/Record.h"

namespace platform::cloudkit {

// How one record is kept on disk: "<recordName>.record", an XML property list
// with the record's type, name, dates, change tag, change counter and fields;
// an asset field carries the bytes of its file, so that one rename publishes
// the whole record. The counter is an addition that older readers pass over,
// and a file without one (from an older writer) reads as a record without it.
// A name, type or change tag longer than kLongestNameOrTag makes the record
// damaged.

// The longest record name, record type and change tag a record may have.
// They are kept in the settings and compared at every pull, so a record file
// that holds a longer one is damaged.
inline constexpr std::size_t kLongestNameOrTag = 200;

// The file name of the record called `recordName`, or nothing for a name that
// could reach outside the folder or hide the file (empty, longer than
// kLongestNameOrTag bytes, starting with ".", or holding anything but ASCII
// letters, digits, ".", "_" and "-").
std::optional<std::string> recordFileName(std::string_view recordName);

// True for a name that recordFileName answers (never a temporary file).
bool isRecordFileName(std::string_view fileName);

// The outcome of reading or writing a record: the record or the reason.
struct RecordResult {
    std::optional<Record> record;
    std::optional<Error> error;
};

// Reads the record file at `file`. Asset bytes are written to fresh files in
// `assetFolder` (made 0700 when missing; files 0600) that are deleted with
// the last copy of their Asset. A missing file answers UnknownItem; a file that
// is not a record answers CorruptRecord, and so does a symbolic link in the
// record's place, which is never followed (a link that leads nowhere too). A
// file the system will not open or read for the moment (no descriptor free,
// an I/O error), or an asset that cannot be kept, answers ServiceUnavailable:
// that says nothing of the record, which may read the next time.
RecordResult readRecordFile(const std::filesystem::path& file, const std::filesystem::path& assetFolder);

// Reads the record file at `file` without its fields: type, name and
// metadata. The same answers as readRecordFile.
RecordResult readRecordMetadata(const std::filesystem::path& file);

// Writes `record` (with its metadata as given) to `file`: to a temporary file
// beside it, flushed, mode 0600, then renamed over it, so that a reader — or a
// sync tool — sees the old record or the new one, never a part. On failure the
// old file is left as it was. Answers the reason of a failure.
std::optional<Error> writeRecordFile(const std::filesystem::path& file, const Record& record);

// Removes temporary files that a writer of `file` left behind when it was
// killed between writing and renaming, once they are older than `minimumAge`
// (a live writer never needs that long). Answers how many were removed.
int removeAbandonedTemporaryFiles(const std::filesystem::path& file, std::chrono::seconds minimumAge);

}  // namespace platform::cloudkit
