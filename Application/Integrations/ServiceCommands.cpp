#include "Application/Integrations/ServiceCommands.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include "Application/Commands/Completing.h"
#include "Application/Commands/Pipette.h"
#include "Application/Commands/ShellServices.h"
#include "Application/Integrations/HaHaServices.h"
#include "Application/Integrations/ReturnedImage.h"

namespace scrivloom {

namespace {

// Ends a run of the service `serviceName` as failed, with the sentence the
// person is shown: what went wrong with it.
void fail(const Command::Completion& completion, const QString& serviceName, const QString& what) {
    complete(completion, QStringLiteral("The service \"%1\" %2.").arg(serviceName, what), false);
}

// Why a finished filter run is not a result, or nothing when it is one.
std::optional<QString> failureOf(const Pipette::ShellResult& result, const HaHaServices::Service& service) {
    if (!result.status) {
        return QStringLiteral("could not be started");
    }
    if (result.end == platform::ProcessEnd::OutputTooLarge) {
        return Pipette::wroteTooMuch();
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
    return std::nullopt;
}

// The answer as an image, when it is one: the bytes of a binary answer, or
// the text of one whose declared type is an image format written as text.
std::optional<QByteArray> imageAnswer(const Pipette::ShellResult& result,
                                      const HaHaServices::Service& service) {
    // PNG and JPEG never read as UTF-8, so a text answer is an image only
    // when the declaration says so.
    if (result.output && !service.returnType) {
        return std::nullopt;
    }
    const QByteArray bytes = result.output ? result.output->toUtf8() : result.bytes;
    if (bytes.isEmpty() || !isReturnedImage(bytes, service.returnType)) {
        return std::nullopt;
    }
    return bytes;
}

// Hands the image the filter answered with to the text recognition of
// `shell`'s front editor, as a JPEG in the temporary folder. False when the
// image cannot be read or written; without a shell or a front editor the file
// is written all the same and nothing else happens.
bool recognizeAnsweredImage(const QByteArray& image, ShellServices* shell) {
    const auto jpeg = writeReturnedImage(image);
    if (!jpeg) {
        return false;
    }
    if (shell != nullptr) {
        if (FrontEditor* editor = shell->currentTextEditorViewController()) {
            editor->recognizeText(QUrl::fromLocalFile(*jpeg));
        }
    }
    return true;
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
        fail(completion, serviceName, QStringLiteral("is not offered by any program"));
        return;
    }
    const HaHaServices::Service service = *found;
    const auto program = filterProgramPath(service.program);
    if (!program) {
        fail(completion, serviceName,
             QStringLiteral("names the program \"%1\", which is not there").arg(service.program));
        return;
    }
    // A filter that only acts on the text (speaks it, prints it, sends it
    // somewhere) writes nothing back; its run leaves the text as it was.
    Pipette::runFilter(
        *program, service.arguments, text, service.timeLimit,
        [completion, service, serviceName, input = text, shell = shell](Pipette::ShellResult result) {
            if (const auto failure = failureOf(result, service)) {
                fail(completion, serviceName, *failure);
                return;
            }
            // An image is no text for the note: its text goes through the
            // review sheet, and the run leaves the text as it was.
            if (const auto image = imageAnswer(result, service)) {
                if (!recognizeAnsweredImage(*image, shell)) {
                    fail(completion, serviceName,
                         QStringLiteral("answered with an image that cannot be read"));
                    return;
                }
                complete(completion, input, true);
                return;
            }
            if (!result.output) {
                fail(completion, serviceName,
                     QStringLiteral("answered with something other than UTF-8 text"));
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
