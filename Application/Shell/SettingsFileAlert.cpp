/*
 * Turns a settings-file notice into an alert that says what became of the file and what that means
 * for the settings in use. settingsFileAlert picks the title by the notice's kind. For set-aside
 * and unreadable notices it takes the body from a helper that reads which of the notice's fields
 * are filled in; for a file too large to write it builds the body itself. Every alert leaves its
 * third member empty.
 */
#include "Application/Shell/SettingsFileAlert.h"

namespace scrivloom {
namespace {

using Kind = platform::SettingsFileNotice::Kind;

// fromStdString reads the bytes as UTF-8, so paths and reasons keep their non-ASCII characters.
QString text(const std::string& bytes) {
    return QString::fromStdString(bytes);
}

QString setAsideText(const platform::SettingsFileNotice& notice) {
    const QString file = text(notice.file.string());
    const QString why = text(notice.why);
    // An empty keptIn means the move aside failed, so the text names moveFailure instead of a
    // place where the file is kept.
    if (notice.keptIn.empty()) {
        return QStringLiteral(
                   "%1 could not be read as settings (%2), nor moved aside (%3). It is left as it "
                   "is, and settings changed before the next start are not saved.")
            .arg(file, why, text(notice.moveFailure));
    }
    const QString kept = QStringLiteral("%1 could not be read as settings (%2). It is kept unchanged in %3")
                             .arg(file, why, text(notice.keptIn.string()));
    // atStart is checked before replaced, so a notice from the start never speaks of a new file,
    // even if replaced is set.
    if (notice.atStart) {
        return kept + QStringLiteral(", and the program starts with its default settings.");
    }
    if (notice.replaced) {
        return kept + QStringLiteral(", and the settings in use are saved to a new file in its place.");
    }
    // Reached only when the notice is neither from the start nor replaced; replaceFailure gives
    // the reason the save failed.
    return kept + QStringLiteral(
                      ". The settings in use could not be saved in its place (%1); they are kept "
                      "for this run, and saving them is tried again at the next change.")
                      .arg(text(notice.replaceFailure));
}

// The file may hold every setting the person made: it is never written over
// unread, and the person hears that their changes wait for it.
QString unreadableText(const platform::SettingsFileNotice& notice) {
    const QString what = notice.atStart
                             ? QStringLiteral(
                                   "%1 could not be read (%2), so the program starts "
                                   "with its default settings.")
                             : QStringLiteral("%1 could not be read (%2), so the change was not saved.");
    return what.arg(text(notice.file.string()), text(notice.why)) +
           QStringLiteral(
               " The file is left as it is, and nothing is saved over it while it cannot be read. "
               "Settings you change are kept for this run; the first change made once the file "
               "can be read saves them into it, with the settings it holds.");
}

}  // namespace

platform::Alert settingsFileAlert(const platform::SettingsFileNotice& notice) {
    const QString file = text(notice.file.string());
    // Each of the three kinds returns from its own case.
    switch (notice.kind) {
        case Kind::SetAside:
            return {QStringLiteral("The settings file could not be read."), setAsideText(notice), {}};
        case Kind::Unreadable:
            return {QStringLiteral("The settings file could not be read."), unreadableText(notice), {}};
        case Kind::TooLargeToWrite:
            return {
                QStringLiteral("The settings are not saved."),
                QStringLiteral("%1 is not written: %2, more than the program reads at its start. It keeps "
                               "the settings it had; changes stay in use for this run, and are saved once "
                               "the settings are small enough again.")
                    .arg(file, text(notice.why)),
                {}};
    }
    // A kind outside the three cases gets an empty alert.
    return {};
}

}  // namespace scrivloom
