#pragma once

#include <QString>

#include "Loom/LoomErrors.h"
#include "Platform/Text/AttributedString.h"

namespace loom {

// Styled text from an HTML document, read by Qt's rich-text import: one
// paragraph per block, each ending with a line feed; fonts (family as the style
// sheet names it, size, bold, italic), colours and links are kept. Scripts are
// never run and nothing outside the text is loaded.
LoomResult<platform::AttributedString> attributedStringFromHTML(const QString& html);

}  // namespace loom
