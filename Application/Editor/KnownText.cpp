/*
 * Packs an epoch counter into the high 32 bits of a revision and the document's revisions since
 * that epoch began into the low 32, and holds one text with its revision.
 */
#include "Application/Editor/KnownText.h"

#include <cstdint>

namespace scrivloom {

unsigned long long KnownText::revision(int documentRevision) const {
    return (static_cast<unsigned long long>(epoch_) << 32) |
           static_cast<std::uint32_t>(documentRevision - epochStart_);
}

unsigned long long KnownText::nextEpoch() const {
    // Equals revision(d) right after beginEpoch(d).
    return static_cast<unsigned long long>(epoch_ + 1) << 32;
}

void KnownText::beginEpoch(int documentRevision) {
    ++epoch_;
    epochStart_ = documentRevision;
}

void KnownText::know(const QString& text, unsigned long long revision) {
    text_ = text;
    revision_ = revision;
}

std::optional<QString> KnownText::at(unsigned long long revision) const {
    if (revision_ != revision) {
        return std::nullopt;
    }
    return text_;
}

}  // namespace scrivloom
