#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "Damask/Special.h"
#include "Damask/StringStyle.h"
#include "Platform/Text/AttributedString.h"
#include "Platform/Text/TextAttachment.h"

namespace damask {

class Tab;

// ----- Pieces of styled text
//
// Content that can append itself to a growing attributed string under a base
// style: plain text, an attributed string, an image, a special character or a tab.
class Composable {
public:
    virtual ~Composable() = default;

    // Appends the piece; `isLastElement` tells whether nothing follows it in the
    // composition, which decides where trailing kerning goes.
    virtual void append(platform::AttributedString& target, const StringStyle& baseStyle,
                        bool isLastElement) const = 0;

    // The same as a piece that something follows.
    void append(platform::AttributedString& target, const StringStyle& baseStyle) const {
        append(target, baseStyle, false);
    }
};

// Any piece, held as a value (the content is shared and immutable).
class Piece {
public:
    Piece(QString text);
    Piece(const char* text);
    Piece(platform::AttributedString text);
    Piece(Special special);
    Piece(platform::Image image);
    Piece(const Tab& tab);
    // Another kind of piece; null is a programmer error.
    Piece(std::shared_ptr<const Composable> composable);

    const Composable& composable() const { return *composable_; }

    void append(platform::AttributedString& target, const StringStyle& baseStyle, bool isLastElement) const {
        composable_->append(target, baseStyle, isLastElement);
    }
    void append(platform::AttributedString& target, const StringStyle& baseStyle) const {
        composable_->append(target, baseStyle);
    }

    // The piece composed alone under the empty style.
    platform::AttributedString attributedString() const;

    // The piece alone under `style` with the `overrides` merged over it; with
    // `removeTrailingKern` the last character's kerning is moved aside.
    platform::AttributedString styled(const StringStyle& style,
                                      const std::vector<StringStyle::Part>& overrides,
                                      bool removeTrailingKern) const;

    // The piece alone under a style built from `parts`.
    platform::AttributedString styledWithParts(const std::vector<StringStyle::Part>& parts,
                                               bool removeTrailingKern) const;

    // The same content object.
    bool operator==(const Piece& other) const { return composable_ == other.composable_; }

private:
    std::shared_ptr<const Composable> composable_;
};

// ----- Composition

// The pieces appended in order under `baseStyle`, with `separator` between
// neighbours (never after the last piece).
platform::AttributedString composed(const std::vector<Piece>& pieces, const StringStyle& baseStyle,
                                    const std::optional<Piece>& separator = std::nullopt);

// The pieces composed under the empty style.
platform::AttributedString joined(const std::vector<Piece>& pieces,
                                  const std::optional<Piece>& separator = std::nullopt);

// `text` with the attributes of `style` (with `overrides` applied) laid over all
// of it, replacing the values of the attributes the style sets; the characters
// stay as they are (no tag parsing, no transform, no kerning step).
platform::AttributedString styled(const platform::AttributedString& text, const StringStyle& style,
                                  const std::vector<StringStyle::Part>& overrides = {});

// Moves the kerning of `target`'s last character to the removed-kern attribute.
void removeTrailingKern(platform::AttributedString& target);
// Moves a removed kerning on `target`'s last character back to the kern attribute.
void restoreTrailingKern(platform::AttributedString& target);

}  // namespace damask
