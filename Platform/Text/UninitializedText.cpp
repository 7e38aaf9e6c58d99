#include "Platform/Text/UninitializedText.h"

#include "Platform/Foundation/HugePages.h"

namespace platform {

QString uninitializedText(qsizetype size) {
    QString text(size, Qt::Uninitialized);
    adviseHugePages(text.data(), std::size_t(size) * sizeof(QChar));
    return text;
}

}  // namespace platform
