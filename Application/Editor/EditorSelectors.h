#pragma once

// The selectors of the editor's own actions, which the action registry runs
// on the front editor and the menus show: spelled here once (see
// Application/Shell/Selectors.h).

namespace scrivloom::selectors {

inline constexpr char kBold[] = "bold:";
inline constexpr char kDecreaseFontSize[] = "decreaseFontSize:";
inline constexpr char kDefaultFontSize[] = "defaultFontSize:";
inline constexpr char kGoToLineNumber[] = "goToLineNumber:";
inline constexpr char kIncreaseFontSize[] = "increaseFontSize:";
inline constexpr char kIndentLine[] = "indentLine:";
inline constexpr char kIndentLineAsBulletedItem[] = "indentLineAsBulletedItem:";
inline constexpr char kIndentLineAsDashedItem[] = "indentLineAsDashedItem:";
inline constexpr char kItalic[] = "italic:";
inline constexpr char kOutdentLine[] = "outdentLine:";
inline constexpr char kSelectCurrentLine[] = "selectCurrentLine:";
inline constexpr char kSelectCurrentParagraph[] = "selectCurrentParagraph:";
inline constexpr char kSelectCurrentWord[] = "selectCurrentWord:";

}  // namespace scrivloom::selectors
