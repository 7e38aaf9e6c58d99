#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace platform {

// Symbolic traits of a font, as a bit mask (the platform's values).
namespace font_trait {

inline constexpr std::uint32_t kItalic = 0x1;
inline constexpr std::uint32_t kBold = 0x2;
inline constexpr std::uint32_t kExpanded = 0x20;
inline constexpr std::uint32_t kCondensed = 0x40;
inline constexpr std::uint32_t kMonoSpace = 0x400;
inline constexpr std::uint32_t kVertical = 0x800;
inline constexpr std::uint32_t kUIOptimized = 0x1000;
inline constexpr std::uint32_t kTightLeading = 0x8000;
inline constexpr std::uint32_t kLooseLeading = 0x10000;

}  // namespace font_trait

// One typographic feature request: a feature type and a selector, numbered as
// in the platform's font feature registry.
struct FontFeatureSetting {
    int type = 0;
    int selector = 0;
    bool operator==(const FontFeatureSetting&) const = default;
};

// Everything that picks a font: the name it was asked for, the families to try
// in order (the named family first, then fallbacks installed on this system),
// the size, traits and feature settings.
struct FontDescriptor {
    QString name;
    QStringList families;
    double pointSize = 0;
    std::uint32_t symbolicTraits = 0;
    std::vector<FontFeatureSetting> featureSettings;

    // The same descriptor with other traits.
    FontDescriptor withSymbolicTraits(std::uint32_t traits) const;

    bool operator==(const FontDescriptor&) const = default;
};

// A font: a descriptor at a definite size. A value, cheap to copy.
class Font {
public:
    // A font by name: a family ("Gill Sans") or a family and style joined by a
    // hyphen ("Menlo-Regular", "Menlo-Bold", "GillSans-Italic"). Families that
    // this system lacks fall back to ones it ships ("Menlo" → "DejaVu Sans Mono").
    Font(const QString& name, double pointSize);
    // A font from a descriptor; a size of 0 or less keeps the descriptor's own size.
    Font(FontDescriptor descriptor, double pointSize);

    // The name the font was asked for.
    const QString& fontName() const { return descriptor_.name; }
    const QStringList& families() const { return descriptor_.families; }
    double pointSize() const { return descriptor_.pointSize; }
    std::uint32_t symbolicTraits() const { return descriptor_.symbolicTraits; }
    bool isBold() const;
    bool isItalic() const;
    const std::vector<FontFeatureSetting>& featureSettings() const { return descriptor_.featureSettings; }
    const FontDescriptor& fontDescriptor() const { return descriptor_; }

    // The Qt font that draws this one. Feature settings are not carried over:
    // Qt 6.4 has no way to request OpenType features.
    QFont toQFont() const;

    // The families tried for `family`: itself, then the fallbacks known for it.
    static QStringList familiesWithFallbacks(const QString& family);

    bool operator==(const Font&) const = default;

private:
    FontDescriptor descriptor_;
};

}  // namespace platform
