#pragma once

#include <QString>
#include <map>
#include <optional>

#include "Damask/Composable.h"
#include "Damask/StringStyle.h"

namespace damask {

// The attributes of an XML element, by name.
using XMLAttributes = std::map<QString, QString>;

// Decides how tagged text is styled: the style of each element, and content to
// insert where an element starts or ends.
class XMLStyler {
public:
    virtual ~XMLStyler() = default;

    // The style to merge over `currentStyle` inside `element`, or nothing.
    virtual std::optional<StringStyle> style(const QString& element, const XMLAttributes& attributes,
                                             const StringStyle& currentStyle) const = 0;
    // What to insert where `element` starts, or nothing.
    virtual std::optional<Piece> prefix(const QString& element, const XMLAttributes& attributes) const = 0;
    // What to insert where `element` ends, or nothing.
    virtual std::optional<Piece> suffix(const QString& element) const = 0;
};

}  // namespace damask
