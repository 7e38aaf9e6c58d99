/*
 * Maps emphasis bits to font traits and checks raw ligature values.
 */
#include "Damask/Emphasis.h"

#include "Platform/Text/Font.h"

namespace damask {

std::uint32_t Emphasis::fontTraits() const {
    namespace trait = platform::font_trait;
    static constexpr std::uint32_t kTraitOfBit[8] = {
        trait::kItalic,   trait::kBold,        trait::kExpanded,     trait::kCondensed,
        trait::kVertical, trait::kUIOptimized, trait::kTightLeading, trait::kLooseLeading,
    };
    std::uint32_t traits = 0;
    // Bit n selects table entry n. For example, rawValue 3 gives kItalic | kBold, and any bits
    // above 7 are ignored.
    for (int bit = 0; bit < 8; ++bit) {
        if (rawValue & (1 << bit)) {
            traits |= kTraitOfBit[bit];
        }
    }
    return traits;
}

std::optional<Ligatures> ligaturesFromRawValue(int rawValue) {
    // The range is checked first because a cast from any int to the enum would compile.
    if (rawValue < 0 || rawValue > 2) {
        return std::nullopt;
    }
    return static_cast<Ligatures>(rawValue);
}

}  // namespace damask
