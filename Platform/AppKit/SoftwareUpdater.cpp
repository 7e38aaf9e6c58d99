/*
 * Checks an update feed and tells the user what it found. check reads the feed address on the
 * calling thread and fetches the feed on the global queue. It picks the highest version with
 * latestVersion, ranks it against the current one with compareVersions, and hands the Outcome back
 * on the main queue. The two public checks wrap check and route its outcome to present, which
 * builds an Alert and begins it as a sheet. Their completions capture this, so the updater must
 * outlive every check it starts.
 */
#include "Platform/AppKit/SoftwareUpdater.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <QXmlStreamReader>
#include <algorithm>
#include <utility>

#include "Platform/AppKit/Alert.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Http.h"

namespace platform {

SoftwareUpdater::SoftwareUpdater(QString currentVersion, std::function<std::string()> feedAddress)
    : currentVersion_(std::move(currentVersion)), feedAddress_(std::move(feedAddress)) {}

void SoftwareUpdater::check(std::function<void(Outcome)> completion) const {
    // A missing function reads the same as an empty address.
    const std::string address = feedAddress_ ? feedAddress_() : std::string();
    if (address.empty()) {
        // A default Outcome has the kind PackageManager. It is still posted to the main queue, so
        // completion never runs inside check itself.
        Dispatch::main().async([completion = std::move(completion)] { completion({}); });
        return;
    }
    // The address and the current version are copied into the task, so the worker thread reads no
    // member of the updater.
    Dispatch::global().async([address, current = currentVersion_, completion = std::move(completion)] {
        const Http::Response response = Http::get(address);
        // Stays Failed for a response that is not ok, a feed that names no version, or XML that is
        // not well-formed.
        Outcome outcome{Outcome::Kind::Failed, {}};
        if (response.ok()) {
            const QByteArray feed(reinterpret_cast<const char*>(response.body.data()),
                                  static_cast<qsizetype>(response.body.size()));
            if (const auto latest = latestVersion(feed)) {
                // A feed offering "1.10" against a current "1.9" gives Available. An equal
                // version, or even an older one in the feed, gives UpToDate carrying the feed's
                // version.
                const bool newer = compareVersions(*latest, current) > 0;
                outcome = {newer ? Outcome::Kind::Available : Outcome::Kind::UpToDate, *latest};
            }
        }
        Dispatch::main().async([completion, outcome] { completion(outcome); });
    });
}

void SoftwareUpdater::checkForUpdatesInBackground() const {
    check([this](const Outcome& outcome) { present(outcome, nullptr, true); });
}

void SoftwareUpdater::checkForUpdates(QWidget* window) const {
    // The window may close while the feed is fetched; the QPointer then yields null, and the alert
    // is begun with no window.
    QPointer<QWidget> guarded(window);
    check([this, guarded](const Outcome& outcome) { present(outcome, guarded.data(), false); });
}

void SoftwareUpdater::present(const Outcome& outcome, QWidget* window, bool onlyWhenAvailable) const {
    using Kind = Outcome::Kind;
    // A background check shows nothing for UpToDate, Failed or PackageManager.
    if (onlyWhenAvailable && outcome.kind != Kind::Available) {
        return;
    }
    Alert alert;
    switch (outcome.kind) {
        case Kind::PackageManager:
            alert.messageText = QStringLiteral("Scrivloom is updated by your package manager.");
            alert.informativeText =
                QStringLiteral("Use your system's software updates to get the newest version of Scrivloom.");
            break;
        case Kind::UpToDate:
            alert.messageText = QStringLiteral("You're up to date!");
            alert.informativeText = QStringLiteral("Scrivloom %1 is currently the newest version available.")
                                        .arg(currentVersion_);
            break;
        case Kind::Available:
            alert.messageText = QStringLiteral("A new version of Scrivloom is available!");
            alert.informativeText = QStringLiteral("Scrivloom %1 is now available (you have %2).")
                                        .arg(outcome.latestVersion, currentVersion_);
            break;
        case Kind::Failed:
            alert.messageText = QStringLiteral("Update Error!");
            alert.informativeText = QStringLiteral("The update information could not be read.");
            break;
    }
    AlertPresenter::current().beginSheet(alert, window, {});
}

std::optional<QString> SoftwareUpdater::latestVersion(const QByteArray& feed) {
    QXmlStreamReader reader(feed);
    std::optional<QString> latest;
    // Keeps the highest trimmed, non-empty version seen; a later equal version does not replace an
    // earlier one.
    const auto consider = [&latest](const QString& version) {
        const QString trimmed = version.trimmed();
        if (!trimmed.isEmpty() && (!latest || compareVersions(trimmed, *latest) > 0)) {
            latest = trimmed;
        }
    };
    while (!reader.atEnd()) {
        // Each start element is looked at twice: for a "version" attribute on any element, and for
        // the text of a "version" element. readElementText moves the reader on to that element's
        // end.
        if (reader.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        for (const QXmlStreamAttribute& attribute : reader.attributes()) {
            if (attribute.name() == QLatin1String("version")) {
                consider(attribute.value().toString());
            }
        }
        if (reader.name() == QLatin1String("version")) {
            consider(reader.readElementText());
        }
    }
    // A parse error anywhere discards versions already found.
    if (reader.hasError()) {
        return std::nullopt;
    }
    return latest;
}

int SoftwareUpdater::compareVersions(const QString& left, const QString& right) {
    const QStringList leftParts = left.split(QLatin1Char('.'));
    const QStringList rightParts = right.split(QLatin1Char('.'));
    const qsizetype count = std::max(leftParts.size(), rightParts.size());
    for (qsizetype index = 0; index < count; ++index) {
        // A part that is not a number reads as 0 through toLongLong, as does a missing part. "1.0"
        // equals "1", and "1.10" against "1.9" compares 10 with 9, giving 1.
        const qlonglong a = index < leftParts.size() ? leftParts[index].toLongLong() : 0;
        const qlonglong b = index < rightParts.size() ? rightParts[index].toLongLong() : 0;
        if (a != b) {
            return a < b ? -1 : 1;
        }
    }
    return 0;
}

}  // namespace platform
