#include "Application/Integrations/ZScreenCapture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QUuid>
#include <utility>

#include "Application/Integrations/OCRCapture.h"
#include "Application/Integrations/ReviewSheet.h"
#include "Platform/Foundation/Dispatch.h"

namespace scrivloom {
namespace {

const QString kScreenErrorMessage =
    QStringLiteral("An error occurred while recognizing text from the captured screen.");

ZScreenCapture::Environment installedEnvironment() {
    return {ScreenCapture::installedProgram(), [] { return std::make_shared<ReviewSheet>(); },
            [](const std::shared_ptr<ConfirmOCRWindowController>& sheet) {
                if (auto* reviewSheet = dynamic_cast<ReviewSheet*>(sheet.get())) {
                    reviewSheet->beginSheet(nullptr);
                }
            }};
}

void presentRecognitionSheet(const ZScreenCapture::Environment& environment, QImage image,
                             const Command::Completion& completion) {
    std::shared_ptr<ConfirmOCRWindowController> sheet =
        environment.makeSheet ? environment.makeSheet() : nullptr;
    if (!sheet) {
        completion(std::nullopt, false);
        return;
    }
    confirmOCRWindowController() = sheet;
    // The shared slot holds only the newest sheet. An image recognised while
    // this one is open (one opened from outside) takes the slot, and this run
    // must still end when the user answers its own sheet, so the run holds it
    // too until then.
    auto held = std::make_shared<std::shared_ptr<ConfirmOCRWindowController>>(sheet);
    const auto release = [held] {
        // Let go on a later turn: the sheet is calling from its own handler.
        platform::Dispatch::main().async([answered = std::exchange(*held, nullptr)] {});
    };
    sheet->saveAndInsert = [completion, release](const QString& accepted) {
        release();
        completion(accepted, true);
    };
    sheet->discardAndClose = [completion, release] {
        release();
        completion(std::nullopt, true);
    };
    sheet->stopProccessing = [] {};
    sheet->beginWaiting();
    if (environment.beginSheet) {
        environment.beginSheet(sheet);
    }
    OCRCapture::recognizeText(
        std::move(image), [weakSheet = std::weak_ptr<ConfirmOCRWindowController>(sheet), completion, release](
                              std::optional<QString> text,
                              std::optional<OCRCapture::Observations> observations, QString failure) {
            platform::Dispatch::main().async([weakSheet, completion, release, text = std::move(text),
                                              observations = std::move(observations),
                                              failure = std::move(failure)]() mutable {
                const auto shown = weakSheet.lock();
                if (!shown) {
                    return;
                }
                // A failure read as an empty result would hide why nothing
                // came. The sheet's OK only closes it, so the run ends here.
                if (!text) {
                    shown->errorMessage = kScreenErrorMessage + QStringLiteral("\n\n") + failure;
                    shown->showError();
                    release();
                    completion(std::nullopt, false);
                    return;
                }
                shown->text = std::move(text);
                shown->observations = std::move(observations);
                shown->showResult();
            });
        });
}

}  // namespace

ZScreenCapture::ZScreenCapture() : ZScreenCapture(installedEnvironment()) {}

ZScreenCapture::ZScreenCapture(Environment environment) : environment_(std::move(environment)) {}

QString ZScreenCapture::name() const {
    return QStringLiteral("Capture Screen");
}

void ZScreenCapture::run(Completion completion) {
    willRun();
    if (!completion) {
        completion = [](std::optional<QString>, bool) {};
    }
    if (!environment_.program) {
        completion(std::nullopt, false);
        return;
    }
    // Made 0700 by QTemporaryDir: no other user sees what was on the screen.
    auto folder =
        std::make_shared<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/scrivloom-capture-XXXXXX"));
    if (!folder->isValid()) {
        completion(std::nullopt, false);
        return;
    }
    const QString file =
        folder->filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".png"));
    ScreenCapture::captureInteractive(*environment_.program, file,
                                      [environment = environment_, folder, file, completion](bool) mutable {
                                          QImage image = OCRCapture::readImage(file);
                                          folder->remove();
                                          if (image.isNull()) {
                                              completion(std::nullopt, false);
                                              return;
                                          }
                                          presentRecognitionSheet(environment, std::move(image), completion);
                                      });
}

}  // namespace scrivloom
