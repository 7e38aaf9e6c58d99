#include "Application/Shell/EditorActions.h"

#include <utility>

#include "Application/Editor/EditorSelectors.h"
#include "Application/Shell/ActionRegistry.h"
#include "Application/Shell/NoteEditing.h"

namespace scrivloom {

void addEditorActions(ActionRegistry& actions) {
    const std::pair<const char*, void (NoteEditing::*)()> editorActions[] = {
        {selectors::kSelectCurrentLine, &NoteEditing::selectCurrentLine},
        {selectors::kSelectCurrentWord, &NoteEditing::selectCurrentWord},
        {selectors::kSelectCurrentParagraph, &NoteEditing::selectCurrentParagraph},
        {selectors::kIncreaseFontSize, &NoteEditing::increaseFontSize},
        {selectors::kDecreaseFontSize, &NoteEditing::decreaseFontSize},
        {selectors::kDefaultFontSize, &NoteEditing::defaultFontSize},
        {selectors::kGoToLineNumber, &NoteEditing::goToLineNumber},
    };
    for (const auto& [selector, action] : editorActions) {
        actions.add(selector, ActionRules::onEditor(action));
    }
}

}  // namespace scrivloom
