#pragma once

#include <QString>
#include <optional>

#include "Application/Commands/Command.h"

namespace scrivloom {

// Passes the input through the text filter of another program that the
// palette listed under `thirdPartyServiceName` (HaHaServices), and completes
// with the filter's standard output. A filter that answers with an image (see
// ServiceDeclaration) has its image's text recognised into the front
// editor's review sheet (from a JPEG written to the temporary folder, see
// ReturnedImage) and the run completes with the input unchanged. It fails
// without a name, when no filter has that name, when the program cannot be
// found or started, when it runs past its time limit, exits with a non-zero
// status, answers with an image that cannot be read, or with bytes that are
// neither an image nor UTF-8. A run without a name completes with nothing;
// every other failure with the sentence the person is shown ("The service
// "rev" ended with status 1: ...").
class ZRunThirdPartyService : public Command {
public:
    QString name() const override;
    void run(Completion completion) override;
};

// Completes with its input unchanged, so that the run leaves the current
// text in the history to be previewed and restored later.
class ZSnapshot : public Command {
public:
    QString name() const override;
    void run(Completion completion) override;
};

// The program a filter declaration names, as a path to start: an absolute
// path as it is, a bare name looked up in PATH; nothing when it is neither
// (a relative path with a "/") or is not found.
std::optional<QString> filterProgramPath(const QString& program);

}  // namespace scrivloom
