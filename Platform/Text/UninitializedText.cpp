#include "Platform/Text/UninitializedText.h"

#include <cstdint>

#include "Platform/Foundation/HugePages.h"

namespace platform {

namespace {

constexpr qsizetype kHugePageUnits = qsizetype(kHugePageSize / sizeof(char16_t));

// A text of `size` units with room for `capacity` (at least `size`).
QString laidOutText(qsizetype size, qsizetype capacity) {
    if (std::size_t(capacity) * sizeof(char16_t) >= kHugePageSize) {
        // The allocator writes its own header at the start of the room it
        // hands out, and a block whose first page is written while on 4 KiB
        // pages stays on them. The text therefore starts at the first block
        // boundary inside a room one block larger, so that every block it
        // covers can take a 2 MiB page; the unused head is never touched and
        // costs no memory. The room also reaches to the end of the text's
        // last block: on 4 KiB pages that block alone would take hundreds of
        // faults, all on the one thread that writes the text's end.
        const std::size_t blockBytes = hugePageBoundaryFrom(std::size_t(capacity + 1) * sizeof(char16_t));
        const auto blockUnits = qsizetype(blockBytes / sizeof(char16_t));
        auto [header, room] = QTypedArrayData<char16_t>::allocate(blockUnits + kHugePageUnits);
        if (header) {
            auto* const start =
                reinterpret_cast<char16_t*>(hugePageBoundaryFrom(reinterpret_cast<std::uintptr_t>(room)));
            adviseHugePages(start, blockBytes);
            start[size] = u'\0';
            return QString(QStringPrivate(header, start, size));
        }
    }
    QString text(size, Qt::Uninitialized);
    text.reserve(capacity);
    return text;
}

}  // namespace

QString uninitializedText(qsizetype size) {
    return laidOutText(size, size);
}

QString reservedText(qsizetype capacity) {
    return laidOutText(0, capacity);
}

}  // namespace platform
