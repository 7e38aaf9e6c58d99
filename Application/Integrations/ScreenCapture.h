#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace scrivloom {

// An interactive region-capture program: the user drags out a part of the
// screen and the program writes it as a PNG file; Escape writes nothing.
struct CaptureProgram {
    // The program's name (looked up in PATH) or its absolute path.
    QString program;
    // The arguments before and after the output file's path.
    QStringList argumentsBefore;
    QStringList argumentsAfter;

    QStringList arguments(const QString& file) const {
        return argumentsBefore + QStringList{file} + argumentsAfter;
    }
};

class ScreenCapture {
public:
    ScreenCapture() = delete;

    // The programs tried, in order of preference: maim, scrot,
    // gnome-screenshot, spectacle and ImageMagick's import.
    static const std::vector<CaptureProgram>& knownPrograms();
    // The first of `programs` found in the folders of `searchPath` (PATH's
    // form; nothing: the process's PATH), with its absolute path; nothing
    // when none is installed.
    static std::optional<CaptureProgram> installedProgram(
        const std::vector<CaptureProgram>& programs = knownPrograms(),
        const std::optional<QString>& searchPath = std::nullopt);

    // Runs `program` into `file` without blocking; `completion` runs once, on
    // the main queue, when it has exited (true: exit status 0). No time limit:
    // the user may take as long as they like to choose.
    static void captureInteractive(const CaptureProgram& program, const QString& file,
                                   std::function<void(bool exitedCleanly)> completion);
};

}  // namespace scrivloom
