/*
 * Finds and runs an external region-capture program. knownPrograms builds its preference-ordered
 * list once. installedProgram walks a list and returns the first entry found on disk, rewritten
 * with its absolute path. captureInteractive starts that entry through Pipette, with the output
 * file placed among its arguments, and reduces how the process ended to a single success flag.
 */
#include "Application/Integrations/ScreenCapture.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "Application/Commands/Pipette.h"

namespace scrivloom {

const std::vector<CaptureProgram>& ScreenCapture::knownPrograms() {
    static const std::vector<CaptureProgram> programs = {
        // -s: select a region; -u: without the mouse pointer.
        {QStringLiteral("maim"), {QStringLiteral("-s"), QStringLiteral("-u")}, {}},
        // -s: select; -o: write over the (empty) name given.
        {QStringLiteral("scrot"), {QStringLiteral("-s"), QStringLiteral("-o")}, {}},
        {QStringLiteral("gnome-screenshot"), {QStringLiteral("-a"), QStringLiteral("-f")}, {}},
        // -b: no notification; -n: not the editor; -r: region; -o: output.
        {QStringLiteral("spectacle"),
         {QStringLiteral("-b"), QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("-o")},
         {}},
        {QStringLiteral("import"), {}, {}},
    };
    return programs;
}

std::optional<CaptureProgram> ScreenCapture::installedProgram(const std::vector<CaptureProgram>& programs,
                                                              const std::optional<QString>& searchPath) {
    // Without a search path the folder list stays empty, which QStandardPaths::findExecutable
    // takes as the process's own PATH.
    const QStringList folders =
        searchPath ? searchPath->split(QDir::listSeparator(), Qt::SkipEmptyParts) : QStringList();
    // Taken by value, so only the returned copy gets the absolute path; the static list keeps its
    // bare names.
    for (CaptureProgram candidate : programs) {
        const QString found = QStandardPaths::findExecutable(candidate.program, folders);
        if (!found.isEmpty()) {
            candidate.program = found;
            return candidate;
        }
    }
    return std::nullopt;
}

void ScreenCapture::captureInteractive(const CaptureProgram& program, const QString& file,
                                       std::function<void(bool)> completion) {
    Pipette::run(
        program.program, program.arguments(file), QString(), std::nullopt,
        [completion = std::move(completion)](std::optional<QString>, std::optional<std::int32_t> status) {
            // A missing status compares unequal to 0, so a run without an exit code counts as a
            // failure.
            completion(status == 0);
        });
}

}  // namespace scrivloom
