#pragma once

#include <QString>

namespace platform {

// A text of `size` units whose contents are not yet written, for results made
// once at their final size. It stays on ordinary 4 KiB pages: on virtual
// machines that hand idle memory back to their host, a 2 MiB page has to be
// found and cleared by the host again at its first touch, which made a
// command run after a pause up to half again slower than on small pages.
QString uninitializedText(qsizetype size);

}  // namespace platform
