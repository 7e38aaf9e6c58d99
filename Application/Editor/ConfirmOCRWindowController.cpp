/*
 * The sheet's virtual destructor, and a function-local static slot for the current sheet, made
 * empty on the first call.
 */
#include "Application/Editor/ConfirmOCRWindowController.h"

namespace scrivloom {

ConfirmOCRWindowController::~ConfirmOCRWindowController() = default;

std::shared_ptr<ConfirmOCRWindowController>& confirmOCRWindowController() {
    static std::shared_ptr<ConfirmOCRWindowController> slot;
    return slot;
}

}  // namespace scrivloom
