// The memory a note's sync record costs: a note of the given size is written
// to a file, then its record is written, its metadata read (as every save
// and every sync tick reads it) and the whole record read (as a pull reads
// it), each step in this one process with the peak resident memory reset
// before it. Prints, per step, the peak over the memory before the step, and
// the bytes of the note and of the record.
//
// Usage: bench/record_file_run <MB> [folder]   (default folder: a fresh one
// under the system's temporary folder, removed afterwards)

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "Platform/CloudKit/RecordFile.h"

namespace {

namespace fs = std::filesystem;
using platform::cloudkit::Asset;
using platform::cloudkit::Record;
using platform::cloudkit::RecordID;

// A figure of /proc/self/status in MB.
double statusMB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::strtod(line.c_str() + field.size() + 1, nullptr) / 1024.0;
        }
    }
    return 0;
}

// Starts the peak resident memory afresh from the current figure.
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Prose with accents and some code, written a megabyte at a time so that
// the note itself is never in this process's memory.
void writeNote(const fs::path& file, long megabytes) {
    const std::string line =
        "Caf\xC3\xA9 na\xC3\xAFve \xE2\x80\x94 r\xC3\xA9sum\xC3\xA9: if (x < y) { return a[i]; }\n";
    std::string slice;
    while (slice.size() < (std::size_t(1) << 20)) {
        slice += line;
    }
    slice.resize(std::size_t(1) << 20);
    std::ofstream out(file, std::ios::binary);
    for (long i = 0; i < megabytes; ++i) {
        out << slice;
    }
}

void step(const char* name, const std::function<bool()>& run) {
    resetPeak();
    const double before = statusMB("VmRSS");
    const bool ok = run();
    std::printf("%-10s peak %7.1f MB over %6.1f MB before%s\n", name, statusMB("VmHWM") - before, before,
                ok ? "" : "  (FAILED)");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <MB> [folder]\n", argv[0]);
        return 2;
    }
    const long megabytes = std::strtol(argv[1], nullptr, 10);
    std::string pattern = (fs::temp_directory_path() / "record-file-run-XXXXXX").string();
    const bool own = argc < 3;
    const fs::path folder = own ? fs::path(::mkdtemp(pattern.data())) : fs::path(argv[2]);
    writeNote(folder / "note", megabytes);
    Record record("ckTextContentsKey", RecordID{"ckNoteRecordName"});
    record.setObject("ckTextContentsKey", Asset(folder / "note"));
    const fs::path file = folder / "ckNoteRecordName.record";

    step("write", [&] { return !platform::cloudkit::writeRecordFile(file, record); });
    step("metadata", [&] { return platform::cloudkit::readRecordMetadata(file).record.has_value(); });
    step("read",
         [&] { return platform::cloudkit::readRecordFile(file, folder / "assets").record.has_value(); });
    std::printf("note %.1f MB, record %.1f MB\n", double(fs::file_size(folder / "note")) / 1e6,
                double(fs::file_size(file)) / 1e6);
    if (own) {
        fs::remove_all(folder);
    }
    return 0;
}
