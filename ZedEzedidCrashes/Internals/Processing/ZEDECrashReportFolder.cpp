/*
 * Keeps the crash reports of earlier runs as files in the crashes folder. takeOverPendingReport
 * copies the reporter's pending report in under a time-based name from timeName and freeName, or
 * sets it aside. persistedCrashReports later lists the stored files for processing, and
 * deleteReport or deleteAll remove them. Reports that will not be read again go to the unreadable
 * subfolder: nextUnreadableName numbers each one above the current highest, and trimUnreadable
 * cuts the folder back to the newest kUnreadableKept after each addition. The analyzer marker file
 * brackets the take-over, so finding it at the next take-over shows that the last one was
 * interrupted.
 */
#include "ZedEzedidCrashes/Internals/Processing/ZEDECrashReportFolder.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include "RUDERizorReporter/RUDERizorReport.h"
#include "RUDERizorReporter/RUDERizorReporter.h"
#include "ZedEzedid/Internals/Util/ZEDELogger.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"
#include "ZedEzedidCrashes/Internals/Util/ZEDECrashesLogTag.h"
#include "ZedEzedidCrashes/Internals/Util/ZEDECrashesUtil.h"
#include "ZedEzedidCrashes/Internals/Util/ZEDEErrorLogFormatter.h"
#include "ZedEzedidCrashes/Internals/ZEDEWrapperExceptionManager.h"

namespace zedezedid {
namespace {

namespace fs = std::filesystem;

// 2001-01-01T00:00:00Z, the origin of report names.
constexpr std::chrono::seconds kReferenceDate{978307200};

// Reporter side files, the analyzer marker and metadata that share the folder with reports;
// persistedCrashReports never returns them.
constexpr std::array<std::string_view, 6> kIgnoredSuffixes = {".DS_Store", ".analyzer", ".plist",
                                                              ".data",     ".meta",     ".desc"};

// The single error_code is shared by both queries, so a failed size query also rejects the file,
// even when the reported size is not zero.
bool isStoredReport(const fs::path& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error) || fs::file_size(path, error) == 0 || error) {
        return false;
    }
    // Only the file name is matched, so a report is skipped whenever its name ends with one of the
    // suffixes, whatever its folder.
    const std::string name = path.filename().string();
    return std::none_of(kIgnoredSuffixes.begin(), kIgnoredSuffixes.end(),
                        [&name](std::string_view suffix) { return name.ends_with(suffix); });
}

// `base`, or `base` with "-1", "-2"... until no file of that name is in `folder`.
std::string freeName(const std::string& folder, const std::string& base) {
    // With "700000000" and "700000000-1" already present, the loop tries suffix 1, then 2, and
    // returns "700000000-2".
    std::string name = base;
    for (int suffix = 1; ZEDEUtility::fileExistsForPathComponent(folder + "/" + name); ++suffix) {
        name = base + "-" + std::to_string(suffix);
    }
    return name;
}

}  // namespace

std::string ZEDECrashReportFolder::folder() {
    return ZEDECrashesUtil::crashesDir();
}

// The seconds are printed with %.0f, so they are rounded, not truncated: 700000000.6 seconds after
// the reference gives "700000001".
std::string ZEDECrashReportFolder::timeName() {
    const auto sinceReference = std::chrono::duration<double>(ZEDEUtility::now().time_since_epoch()) -
                                std::chrono::duration<double>(kReferenceDate);
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", sinceReference.count());
    return text;
}

// The order matters: the marker is created before the reporter's data is loaded and parsed, and it
// is removed only afterwards. A launch that dies while parsing therefore leaves the marker, and
// the next launch purges that report instead of parsing it again.
std::shared_ptr<ZEDEErrorReport> ZEDECrashReportFolder::takeOverPendingReport(
    ruderizor::RUDERizorReporter& reporter) {
    std::shared_ptr<ZEDEErrorReport> lastSessionReport;
    if (ZEDEUtility::fileExistsForPathComponent(folder() + "/" + kAnalyzerFileName)) {
        ZEDELogError(kZEDECrashesLogTag,
                     [] { return std::string("Error on loading the crash report, it will be purged."); });
    } else {
        createAnalyzerFile();
        ruderizor::ReporterError error;
        const auto data = reporter.loadPendingCrashReportData(&error);
        // A refused file is moved aside by its path in the reporter, without ever being loaded.
        if (!data && error.code == ruderizor::ReporterErrorCode::UnacceptableFile) {
            setAsideUnreadable(fs::path(reporter.crashReportPath()),
                               "is refused: " + error.localizedDescription);
        } else if (!data) {
            ZEDELogError(kZEDECrashesLogTag,
                         [&error] { return "Couldn't load crash report: " + error.localizedDescription; });
        } else if (const auto report = ruderizor::RUDERizorReport::initWithData(*data, &error)) {
            storeReport(*data);
            lastSessionReport = ZEDEErrorLogFormatter::errorReportFromCrashReport(report.get());
            ZEDEWrapperExceptionManager::correlateLastSavedWrapperExceptionToReport({lastSessionReport});
        } else {
            ZEDELogWarning(kZEDECrashesLogTag,
                           [&error] { return "Couldn't parse crash report: " + error.localizedDescription; });
            setAsideUnreadable(*data);
        }
    }
    // Reached on every branch: the marker goes and the reporter's copy is purged whether the
    // report was stored, set aside or lost.
    removeAnalyzerFile();
    reporter.purgePendingCrashReport(nullptr);
    return lastSessionReport;
}

// The listing has no ordering applied, so callers get the order of contents of directory.
std::vector<fs::path> ZEDECrashReportFolder::persistedCrashReports() const {
    const auto entries = ZEDEUtility::contentsOfDirectory(folder());
    if (!entries) {
        ZEDELogError(kZEDECrashesLogTag, [] { return std::string("No persisted crashes found."); });
        return {};
    }
    std::vector<fs::path> reports;
    std::copy_if(entries->begin(), entries->end(), std::back_inserter(reports), isStoredReport);
    return reports;
}

// folder() is looked up twice, once for the path and once for freeName. On failure the path is
// empty, not an error.
fs::path ZEDECrashReportFolder::storeReport(std::span<const std::uint8_t> data) {
    const std::string component = folder() + "/" + freeName(folder(), timeName());
    return ZEDEUtility::createFileAtPathComponent(component, Data(data.begin(), data.end()), true, false)
        .value_or(fs::path());
}

void ZEDECrashReportFolder::setAsideUnreadable(const fs::path& report, const std::string& why) {
    // The sequence number is chosen before the move, from the entries already set aside, so the
    // new entry becomes the highest.
    const std::string name = nextUnreadableName(report.filename().string());
    const fs::path aside = ZEDEUtility::zedEzedidDirectoryURL() / folder() / kUnreadableFolderName;
    ZEDEUtility::createDirectoryAtURL(aside);
    std::error_code error;
    // If the rename fails, the error is reused by remove_all. kept is taken from the rename's
    // result before that.
    fs::rename(report, aside / name, error);
    // Moved within one file system it costs nothing whatever its size; a
    // copy across file systems could cost gigabytes, so it is removed instead.
    const bool kept = !error;
    if (!kept) {
        fs::remove_all(report, error);
    }
    ZEDELogWarning(kZEDECrashesLogTag, [&] {
        return "Crash report " + report.filename().string() + " " + why + "; it is " +
               (kept ? "kept as " + (aside / name).string() : std::string("removed")) +
               " and will not be sent.";
    });
    // The trim runs after the new entry exists. It has the highest sequence, so it is never among
    // those removed.
    trimUnreadable();
}

// When the file cannot be created, the Warning still names the intended path.
void ZEDECrashReportFolder::setAsideUnreadable(std::span<const std::uint8_t> data) {
    const std::string component =
        folder() + "/" + kUnreadableFolderName + "/" + nextUnreadableName(timeName());
    const auto path =
        ZEDEUtility::createFileAtPathComponent(component, Data(data.begin(), data.end()), true, false);
    ZEDELogWarning(kZEDECrashesLogTag, [&] {
        return "The last run's crash report does not decode; it is kept as " +
               path.value_or(fs::path(component)).string() + " and will not be sent.";
    });
    trimUnreadable();
}

// strtoul reads only the leading digits, so "7.1234" sorts as 7. A name without leading digits
// counts as 0, sorts last and is trimmed first. Equal numbers have no defined order.
std::vector<std::pair<unsigned long, fs::path>> ZEDECrashReportFolder::unreadableBySequence() {
    std::vector<std::pair<unsigned long, fs::path>> entries;
    for (const fs::path& path : ZEDEUtility::contentsOfDirectory(folder() + "/" + kUnreadableFolderName)
                                    .value_or(std::vector<fs::path>())) {
        const std::string name = path.filename().string();
        entries.emplace_back(std::strtoul(name.c_str(), nullptr, 10), path);
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    return entries;
}

// With entries 7, 5 and 2 present this gives "8.<name>"; an empty or missing folder gives
// "1.<name>".
std::string ZEDECrashReportFolder::nextUnreadableName(const std::string& name) {
    const auto entries = unreadableBySequence();
    const unsigned long next = entries.empty() ? 1 : entries.front().first + 1;
    return std::to_string(next) + "." + name;
}

// With 12 entries, indexes 10 and 11 are removed: the two lowest sequences. Failures to remove are
// ignored.
void ZEDECrashReportFolder::trimUnreadable() {
    const auto entries = unreadableBySequence();
    for (std::size_t index = kUnreadableKept; index < entries.size(); ++index) {
        std::error_code error;
        fs::remove_all(entries[index].second, error);
    }
}

bool ZEDECrashReportFolder::deleteReport(const fs::path& report) {
    return ZEDEUtility::deleteFileAtURL(report);
}

// The unreadable subfolder and the analyzer marker go with the folder.
void ZEDECrashReportFolder::deleteAll() {
    ZEDEUtility::deleteItemForPathComponent(folder());
}

void ZEDECrashReportFolder::createAnalyzerFile() {
    if (!ZEDEUtility::createFileAtPathComponent(folder() + "/" + kAnalyzerFileName, std::nullopt, false,
                                                false)) {
        ZEDELogError(kZEDECrashesLogTag, [] { return std::string("Couldn't create crash analyzer file."); });
    }
}

void ZEDECrashReportFolder::removeAnalyzerFile() {
    ZEDEUtility::deleteItemForPathComponent(folder() + "/" + kAnalyzerFileName);
}

}  // namespace zedezedid
