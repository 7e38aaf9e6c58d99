#pragma once

namespace scrivloom {

class AppDelegate;
class TextEditorViewController;

// The editor pane of the front editor, or null when no window holds one.
TextEditorViewController* frontTextEditor(AppDelegate* delegate);

// Gives the main window its on-demand views: the paragraph-rearranging table
// and the command history list, whose previews go to the front editor.
void installWindowViews(AppDelegate& delegate);

}  // namespace scrivloom
