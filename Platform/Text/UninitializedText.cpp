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
        // boundary inside a room one block larger, so that every whole block
        // it covers can take a 2 MiB page; the unused head is never touched
        // and costs no memory. The block the text ends in would take
        // hundreds of faults on 4 KiB pages, all on the one thread that
        // writes the text's end, so the room reaches to that block's end to
        // take a 2 MiB page too, unless that would add more than an eighth
        // to the room (a text of a few blocks, such as one part of a result
        // made in parts).
        const std::size_t bytes = std::size_t(capacity + 1) * sizeof(char16_t);
        const std::size_t wholeBlocks = hugePageBoundaryFrom(bytes);
        const std::size_t roomBytes = wholeBlocks - bytes <= bytes / 8 ? wholeBlocks : bytes;
        const auto roomUnits = qsizetype(roomBytes / sizeof(char16_t));
        auto [header, room] = QTypedArrayData<char16_t>::allocate(roomUnits + kHugePageUnits);
        if (header) {
            auto* const start =
                reinterpret_cast<char16_t*>(hugePageBoundaryFrom(reinterpret_cast<std::uintptr_t>(room)));
            adviseHugePages(start, roomBytes);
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

void cutTo(QString& text, qsizetype size) {
    text.truncate(size);
    // The room after the text (capacity() counts from the start of the block
    // allocated, before the text's start).
    const qsizetype room = text.data_ptr().freeSpaceAtEnd();
    // A room under a 2 MiB page is left as it is: its pages stay small,
    // and only those written hold memory.
    if (room >= kHugePageUnits) {
        releaseRoom(text.data() + text.size(), std::size_t(room) * sizeof(char16_t));
    }
}

}  // namespace platform
