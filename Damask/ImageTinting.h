#pragma once

#include <QColor>

#include "Platform/Text/TextAttachment.h"

namespace damask {

// `image` with every visible pixel in `color` and its alpha shape kept: how a
// template image takes the colour of the text around it. The result is no
// longer a template and keeps the size and accessibility description. An image
// with no pixels comes back as it was.
platform::Image tintedImage(const platform::Image& image, const QColor& color);

}  // namespace damask
