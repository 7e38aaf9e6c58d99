#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace platform {

// Update checks against an update feed (an RSS document whose items carry
// the versions on offer in a "version" element or attribute). Without a feed
// address the application is updated by the system's package manager, and
// the check says so instead of looking anywhere.
class SoftwareUpdater {
public:
    struct Outcome {
        enum class Kind { PackageManager, UpToDate, Available, Failed };
        Kind kind = Kind::PackageManager;
        // The newest version offered (Available and UpToDate).
        QString latestVersion;
    };

    // `feedAddress` is asked at every check, so a changed setting counts.
    // The updater must outlive the checks it starts.
    SoftwareUpdater(QString currentVersion, std::function<std::string()> feedAddress);

    // Fetches the feed on a global queue and hands the outcome to
    // `completion` on the main queue; with no address it answers
    // PackageManager there without any fetch.
    void check(std::function<void(Outcome)> completion) const;

    // A check nobody asked for: tells the user only when a newer version is
    // offered.
    void checkForUpdatesInBackground() const;
    // The user's check: always answers with a sheet on `window` (or an
    // application-modal alert without one).
    void checkForUpdates(QWidget* window) const;

    // The highest version a feed offers; nothing when it names none or is
    // not well-formed XML.
    static std::optional<QString> latestVersion(const QByteArray& feed);
    // Compares dotted versions number by number ("1.10" is newer than "1.9";
    // a missing part counts as 0). Negative, zero or positive like strcmp.
    static int compareVersions(const QString& left, const QString& right);

    const QString& currentVersion() const { return currentVersion_; }

private:
    void present(const Outcome& outcome, QWidget* window, bool onlyWhenAvailable) const;

    QString currentVersion_;
    std::function<std::string()> feedAddress_;
};

}  // namespace platform
