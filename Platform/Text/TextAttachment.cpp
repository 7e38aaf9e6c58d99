/*
 * Builds an Image drawn at its pixel size, taking the pixels and the template flag.
 */
#include "Platform/Text/TextAttachment.h"

#include <utility>

namespace platform {

Image Image::fromPixels(QImage pixels, bool isTemplate) {
    Image image;
    image.size = QSizeF(pixels.size());
    image.pixels = std::move(pixels);
    image.isTemplate = isTemplate;
    return image;
}

}  // namespace platform
