#pragma once

#include <QString>

namespace platform {

// A text of `size` units whose contents are not yet written, for results made
// once at their final size. A large one is laid out on 2 MiB pages
// (adviseHugePages), which makes its first writing several times cheaper.
QString uninitializedText(qsizetype size);

}  // namespace platform
