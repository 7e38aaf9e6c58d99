#pragma once

#include <QImage>
#include <functional>
#include <memory>
#include <optional>

#include "Application/Commands/Command.h"
#include "Application/Editor/ConfirmOCRWindowController.h"
#include "Application/Integrations/ScreenCapture.h"

namespace scrivloom {

// Capture Screen: the user drags out a region of the screen with the
// installed capture program, the text in it is recognised and offered in the
// review sheet, and the command completes when the user saves (with the
// text, empty when nothing was recognised or kept) or cancels (without).
// Stop in the sheet only ends the waiting. A cancelled selection, an
// unreadable capture and a sheet that cannot be made complete without text
// and with failure. The capture is written into a private folder of its
// own, removed as soon as the image is read, whatever happened.
class ZScreenCapture final : public Command {
public:
    // What a run uses of its surroundings, replaceable by tests.
    struct Environment {
        // Nothing: no capture program is installed.
        std::optional<CaptureProgram> program;
        // Makes the review sheet; may answer null.
        std::function<std::shared_ptr<ConfirmOCRWindowController>()> makeSheet;
        // Shows the sheet where the user will see it.
        std::function<void(const std::shared_ptr<ConfirmOCRWindowController>&)> beginSheet;
    };

    // The installed capture program and a review sheet as a window of its
    // own.
    ZScreenCapture();
    explicit ZScreenCapture(Environment environment);

    QString name() const override;
    void run(Completion completion) override;

private:
    Environment environment_;
};

}  // namespace scrivloom
