#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ZedEzedidCrashes/Internals/Model/ZEDEErrorReport.h"

namespace ruderizor {
class RUDERizorReporter;
}

namespace zedezedid {

// The "crashes" folder: the reports of earlier runs, taken over from the crash
// reporter, until their logs are stored. Each report keeps the reporter's bytes
// unchanged in a file named by the time it was taken over (whole seconds since
// 2001-01-01 UTC; "-1", "-2"... when that name is taken), 0600. Reports that do
// not decode, and files that cannot be reports (too large, not regular), go to
// the "unreadable" folder inside it, named "<sequence>.<name>", where only the
// newest ten stay: they are kept for a person to look at, never read again by
// the service.
// Paths are absolute. Not thread-safe; the service serialises its calls.
class ZEDECrashReportFolder {
public:
    static constexpr const char kAnalyzerFileName[] = "ZSCrashes.analyzer";
    static constexpr const char kUnreadableFolderName[] = "unreadable";
    static constexpr int kUnreadableKept = 10;

    // Moves the reporter's pending report into the folder and purges it from
    // the reporter in every case. While the take-over runs, the marker file
    // "ZSCrashes.analyzer" exists: finding it means an earlier launch died
    // right here, so that report is purged unread. What cannot be a report
    // (see RUDERizorReporter::readReportFile) is set aside unread instead.
    // Answers the report's summary, or null when there was none or it could
    // not be read.
    std::shared_ptr<ZEDEErrorReport> takeOverPendingReport(ruderizor::RUDERizorReporter& reporter);

    // The stored reports: regular, non-empty files whose names end with none
    // of ".DS_Store", ".analyzer", ".plist", ".data", ".meta", ".desc", in
    // listing order. Empty (with one Error line) when the folder can't be read.
    std::vector<std::filesystem::path> persistedCrashReports() const;

    // Stores `data` under a fresh time name; the path, or empty on failure.
    std::filesystem::path storeReport(std::span<const std::uint8_t> data);
    // Moves a report that is not to be read again out of the way, unread, with
    // one Warning that names it and says `why`; one that cannot be moved (it
    // lies on another file system) is removed instead.
    void setAsideUnreadable(const std::filesystem::path& report, const std::string& why = "does not decode");
    // Keeps the bytes of a pending report that does not decode the same way.
    void setAsideUnreadable(std::span<const std::uint8_t> data);

    static bool deleteReport(const std::filesystem::path& report);
    // Removes the folder with everything in it.
    static void deleteAll();
    static void createAnalyzerFile();
    static void removeAnalyzerFile();

private:
    static std::string folder();
    static std::string timeName();
    // Set-aside reports, newest first: each name starts with a sequence
    // number one above the highest in the folder.
    static std::vector<std::pair<unsigned long, std::filesystem::path>> unreadableBySequence();
    static std::string nextUnreadableName(const std::string& name);
    static void trimUnreadable();
};

}  // namespace zedezedid
