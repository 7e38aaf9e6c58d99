#include "Application/Integrations/ServiceCommands.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <iostream>

#include "Application/Commands/Completing.h"
#include "Application/Commands/Pipette.h"
#include "Application/Integrations/HaHaServices.h"

namespace scrivloom {

namespace {

void tell(const QString& serviceName, const QString& what) {
    std::cerr << "Scrivloom: the service \"" << serviceName.toStdString() << "\" " << what.toStdString()
              << std::endl;
}

// Why a finished filter run is not a result, or nothing when it is one.
std::optional<QString> failureOf(const Pipette::ShellResult& result, const HaHaServices::Service& service) {
    if (!result.status) {
        return QStringLiteral("could not be started");
    }
    if (result.end != platform::ProcessEnd::Exited) {
        return QStringLiteral("was ended after %1 s, the longest it may run, or as the application quit")
            .arg(double(service.timeLimit.count()) / 1000.0);
    }
    if (*result.status != 0) {
        const QString complaint = result.errors.section(u'\n', 0, 0).trimmed();
        return QStringLiteral("ended with status %1").arg(*result.status) +
               (complaint.isEmpty() ? QString() : QStringLiteral(": ") + complaint);
    }
    if (!result.output) {
        return QStringLiteral("answered with something other than UTF-8 text");
    }
    return std::nullopt;
}

}  // namespace

std::optional<QString> filterProgramPath(const QString& program) {
    if (QFileInfo(program).isAbsolute()) {
        return program;
    }
    if (program.isEmpty() || program.contains(u'/')) {
        return std::nullopt;
    }
    const QString found = QStandardPaths::findExecutable(program);
    return found.isEmpty() ? std::nullopt : std::optional(found);
}

QString ZRunThirdPartyService::name() const {
    return QStringLiteral("Run Third Party Service");
}

void ZRunThirdPartyService::run(Completion completion) {
    willRun();
    if (!thirdPartyServiceName) {
        complete(completion, std::nullopt, false);
        return;
    }
    const QString serviceName = serviceNameOfTitle(*thirdPartyServiceName);
    const HaHaServices::Service* found = HaHaServices::shared().serviceTitled(*thirdPartyServiceName);
    if (found == nullptr) {
        tell(serviceName, QStringLiteral("is not offered by any program"));
        complete(completion, std::nullopt, false);
        return;
    }
    const HaHaServices::Service service = *found;
    const auto program = filterProgramPath(service.program);
    if (!program) {
        tell(serviceName,
             QStringLiteral("names the program \"%1\", which is not there").arg(service.program));
        complete(completion, std::nullopt, false);
        return;
    }
    // A filter that only acts on the text (speaks it, prints it, sends it
    // somewhere) writes nothing back; its run leaves the text as it was.
    Pipette::runFilter(
        *program, service.arguments, text, service.timeLimit,
        [completion, service, serviceName, input = text](Pipette::ShellResult result) {
            if (const auto failure = failureOf(result, service)) {
                tell(serviceName, *failure);
                complete(completion, std::nullopt, false);
                return;
            }
            complete(completion,
                     result.output && !result.output->isEmpty() ? std::move(result.output) : input, true);
        });
}

QString ZSnapshot::name() const {
    return QStringLiteral("Take Snapshot");
}

void ZSnapshot::run(Completion completion) {
    runIdentity(std::move(completion));
}

}  // namespace scrivloom
