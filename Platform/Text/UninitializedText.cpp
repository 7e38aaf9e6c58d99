#include "Platform/Text/UninitializedText.h"

namespace platform {

QString uninitializedText(qsizetype size) {
    return QString(size, Qt::Uninitialized);
}

}  // namespace platform
