#pragma once

// The selectors of the actions that more than one place names: a menu item
// and the action it shows, a hot key, a palette row, a toolbar item. A
// selector is stored data (palette picks and outside requests keep it), so
// each is spelled here once and every place takes it from here. The
// editor's own actions are in EditorSelectors.h.

namespace scrivloom::selectors {

inline constexpr char kAbout[] = "about:";
inline constexpr char kAcknowledgementsSelected[] = "acknowledgementsSelected:";
inline constexpr char kCancelReorder[] = "cancelReorder:";
inline constexpr char kCancelOperation[] = "cancelOperation:";
inline constexpr char kCheckForUpdates[] = "checkForUpdates:";
inline constexpr char kCopy[] = "copy:";
inline constexpr char kCopyAll[] = "copyAll:";
inline constexpr char kCut[] = "cut:";
inline constexpr char kDelete[] = "delete:";
inline constexpr char kExportText[] = "exportText:";
inline constexpr char kExportToDrafts[] = "ExportToDrafts:";
inline constexpr char kGetSafariCurrentPageSource[] = "GetSafariCurrentPageSource:";
inline constexpr char kHelpMenuSelected[] = "helpMenuSelected:";
inline constexpr char kNewText[] = "newText:";
inline constexpr char kOCRScreen[] = "OCRScreen:";
inline constexpr char kOpenAudioFile[] = "openAudioFile:";
inline constexpr char kOpenImageFile[] = "openImageFile:";
inline constexpr char kOpenScriptsFolder[] = "openScriptsFolder:";
inline constexpr char kPaste[] = "paste:";
inline constexpr char kPasteAfterEachLine[] = "PasteAfterEachLine:";
inline constexpr char kPasteBeforeEachLine[] = "PasteBeforeEachLine:";
inline constexpr char kQuickClipboardAction[] = "quickClipboardAction:";
inline constexpr char kQuickCommand[] = "quickCommand:";
inline constexpr char kQuickRunScript[] = "quickRunScript:";
inline constexpr char kRearrangeText[] = "rearrangeText:";
inline constexpr char kRedo[] = "redo:";
inline constexpr char kRepeatLastCommand[] = "repeatLastCommand:";
inline constexpr char kRepeatLastScript[] = "repeatLastScript:";
inline constexpr char kRevealAppleVoiceMemos[] = "revealAppleVoiceMemos:";
inline constexpr char kRevealCustomLinksFile[] = "revealCustomLinksFile:";
inline constexpr char kRunScript[] = "runScript:";
inline constexpr char kRunScriptTuple[] = "runScriptTuple:";
inline constexpr char kRunThirdPartyService[] = "RunThirdPartyService:";
inline constexpr char kSafariGetAllMarkdownURLs[] = "SafariGetAllMarkdownURLs:";
inline constexpr char kSafariGetAllURLs[] = "SafariGetAllURLs:";
inline constexpr char kSafariGetCurrentMarkdownURL[] = "SafariGetCurrentMarkdownURL:";
inline constexpr char kSafariGetCurrentURL[] = "SafariGetCurrentURL:";
inline constexpr char kSaveReorder[] = "saveReorder:";
inline constexpr char kSelectAll[] = "selectAll:";
inline constexpr char kSetDefaultAppend[] = "setDefaultAppend:";
inline constexpr char kSetDefaultCopy[] = "setDefaultCopy:";
inline constexpr char kSetDefaultPrepend[] = "setDefaultPrepend:";
inline constexpr char kSetDefaultReplace[] = "setDefaultReplace:";
inline constexpr char kShowHistory[] = "showHistory:";
inline constexpr char kShowPipelineEditor[] = "showPipelineEditor:";
inline constexpr char kShowPreferencesWindow[] = "showPreferencesWindow:";
inline constexpr char kStreamToMarked[] = "StreamToMarked:";
inline constexpr char kTerminate[] = "terminate:";
inline constexpr char kToggleInfoSidebar[] = "toggleInfoSidebar:";
inline constexpr char kToggleInvisibleCharacters[] = "toggleInvisibleCharacters:";
inline constexpr char kToggleLineNumbers[] = "toggleLineNumbers:";
inline constexpr char kToggleLinkMode[] = "toggleLinkMode:";
inline constexpr char kToggleWindowFloat[] = "toggleWindowFloat:";
inline constexpr char kToggleWrapLines[] = "toggleWrapLines:";
inline constexpr char kUndo[] = "undo:";

// The key commands a palette's search field hands to its window
// (JumpWindowController::doCommandBySelector): the window that lists the
// rows and the palette that picks one both answer them.
inline constexpr char kInsertNewline[] = "insertNewline:";
inline constexpr char kMoveDown[] = "moveDown:";

}  // namespace scrivloom::selectors
