#pragma once

#include <QPainter>
#include <QRectF>
#include <QSizeF>
#include <QTextCharFormat>
#include <limits>

#include "Platform/Text/AttributedString.h"

namespace platform {

// ----- Laying out and drawing styled text with Qt
//
// Each paragraph (text between newline characters) is one QTextLayout whose
// character formats come from the attribute runs and whose alignment, indents,
// spacing and tab stops come from the paragraph style of its first character.
// Attachments with images are drawn in the space their bounds give them.
// Font feature settings are not rendered (Qt 6.4 cannot request them).

// The font of text that has no font attribute.
Font defaultTextFont();

// The Qt character format for one run of attributes.
QTextCharFormat characterFormat(const AttributeDictionary& attributes);

// The size `text` takes when laid out in lines at most `width` wide (unlimited
// by default: then every paragraph is one line).
QSizeF boundingSize(const AttributedString& text, double width = std::numeric_limits<double>::infinity());

// `text` as one line at most `width` wide: unchanged when it fits, else its
// longest beginning that fits with "…" after it (in the attributes of the
// last character kept).
AttributedString elidedToWidth(const AttributedString& text, double width);

// Draws `text` into `rect`, lines wrapped at its width, starting at its top.
// Text without a foreground colour of its own takes the painter's pen colour.
void drawAttributedString(QPainter& painter, const AttributedString& text, const QRectF& rect);

}  // namespace platform
