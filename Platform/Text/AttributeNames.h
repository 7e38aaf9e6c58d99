#pragma once

#include <QString>

namespace platform {

// Attribute names of styled text: the platform's own names, as strings, so that
// dictionaries written by one part of the program are read by every other.
using AttributeName = QString;

namespace attribute {

inline const AttributeName kFont = QStringLiteral("NSFont");
inline const AttributeName kForegroundColor = QStringLiteral("NSColor");
inline const AttributeName kBackgroundColor = QStringLiteral("NSBackgroundColor");
inline const AttributeName kParagraphStyle = QStringLiteral("NSParagraphStyle");
inline const AttributeName kKern = QStringLiteral("NSKern");
inline const AttributeName kLink = QStringLiteral("NSLink");
inline const AttributeName kUnderlineStyle = QStringLiteral("NSUnderline");
inline const AttributeName kUnderlineColor = QStringLiteral("NSUnderlineColor");
inline const AttributeName kStrikethroughStyle = QStringLiteral("NSStrikethrough");
inline const AttributeName kStrikethroughColor = QStringLiteral("NSStrikethroughColor");
inline const AttributeName kBaselineOffset = QStringLiteral("NSBaselineOffset");
inline const AttributeName kLigature = QStringLiteral("NSLigature");
inline const AttributeName kAttachment = QStringLiteral("NSAttachment");
inline const AttributeName kToolTip = QStringLiteral("NSToolTip");
inline const AttributeName kObliqueness = QStringLiteral("NSObliqueness");
inline const AttributeName kExpansion = QStringLiteral("NSExpansion");
inline const AttributeName kStrokeWidth = QStringLiteral("NSStrokeWidth");
inline const AttributeName kStrokeColor = QStringLiteral("NSStrokeColor");
inline const AttributeName kWritingDirection = QStringLiteral("NSWritingDirection");

}  // namespace attribute

// The character that stands for an attachment in the text.
inline constexpr char16_t kAttachmentCharacter = u'\uFFFC';

}  // namespace platform
