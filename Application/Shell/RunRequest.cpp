/*
 * Builds run requests: a note run brings no text of its own, while outside text sends its result
 * to the pasteboard.
 */
#include "Application/Shell/RunRequest.h"

#include <utility>

namespace scrivloom {

RunRequest RunRequest::forNote(std::string selector, QString name) {
    // With no input, the run takes the front editor's non-empty selection, else its whole note.
    return {std::move(selector), std::move(name), std::nullopt, ResultPlace::Note};
}

RunRequest RunRequest::forOutsideText(const CommandItem& item, QString text, bool stepAside) {
    return {item.selector, item.name, std::move(text),
            stepAside ? ResultPlace::PasteboardSteppingAside : ResultPlace::Pasteboard};
}

}  // namespace scrivloom
