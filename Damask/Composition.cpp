/*
 * Implements the pieces of styled text and their composition into one attributed string. A Piece
 * wraps a shared, immutable Composable, and each private subclass appends its content under the
 * base style. After appending, text-like pieces run the kern step: it moves the last character's
 * kerning to the removed-kern attribute when the piece ends the composition, and moves any removed
 * kerning back otherwise. composed walks the pieces in order and tells only the final one that it
 * is last. The free styled function lays style attributes over existing text without the append
 * path.
 */
#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <QtGlobal>
#include <memory>
#include <utility>

#include "Damask/AttributeKeys.h"
#include "Damask/Composable.h"
#include "Damask/ImageTinting.h"
#include "Damask/Tab.h"

namespace damask {

namespace attribute = platform::attribute;
using platform::AttributedString;
using platform::TextRange;

namespace {

// The UTF-16 length of the last user-perceived character of `text` (0 when empty).
qsizetype lastCharacterLength(const QString& text) {
    // An empty text has no last character, so the result is 0.
    if (text.isEmpty()) {
        return 0;
    }
    // One iterator per thread: making one costs more than finding a boundary with it.
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        // The lambda runs once per thread, so a failed creation is stored as null rather than
        // retried on every call.
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    if (!iterator) {
        // Without an iterator, the last UTF-16 unit is treated as the last character.
        return 1;
    }
    // A read-only alias over the QString's buffer with no copy. It is valid only while `text`
    // lives, which covers this call.
    const icu::UnicodeString alias(false, reinterpret_cast<const UChar*>(text.utf16()),
                                   static_cast<int32_t>(text.size()));
    iterator->setText(alias);
    const int32_t end = iterator->last();
    // From the end, previous() gives the last boundary before it. DONE means there is none, so the
    // whole text counts as one character. For example, 'a' then 'e' with a combining accent gives
    // end 3, start 1, length 2.
    const int32_t start = iterator->previous();
    return start == icu::BreakIterator::DONE ? text.size() : end - start;
}

// Moves the value under `from` on the last character to `to`.
void moveTrailingAttribute(AttributedString& target, const platform::AttributeName& from,
                           const platform::AttributeName& to) {
    if (target.isEmpty()) {
        return;
    }
    const qsizetype length = lastCharacterLength(target.string());
    // For example, a text of length 10 that ends in a surrogate pair gives the range {8, 2}.
    const TextRange last{target.length() - length, length};
    // The value is read only at the cluster's first unit.
    const platform::AttributeValue* value = target.attribute(from, last.location);
    if (!value) {
        return;
    }
    // The value is copied before the removal so it no longer depends on `target` while `target`
    // changes.
    const platform::AttributeValue moved = *value;
    target.removeAttribute(from, last);
    // Removing and then adding leaves the value only under `to`, spread over the whole last
    // character.
    target.addAttribute(to, moved, last);
}

// Kerning stays hidden only at the true end of the composition. A piece with something after it
// gets any hidden kerning back, so the spacing between pieces is kept.
void applyKernStep(AttributedString& target, bool isLastElement) {
    if (isLastElement) {
        removeTrailingKern(target);
    } else {
        restoreTrailingKern(target);
    }
}

class TextPiece : public Composable {
public:
    explicit TextPiece(QString text) : text_(std::move(text)) {}

    void append(AttributedString& target, const StringStyle& baseStyle, bool isLastElement) const override {
        target.append(baseStyle.makeAttributedString(text_));
        applyKernStep(target, isLastElement);
    }

private:
    QString text_;
};

class AttributedPiece : public Composable {
public:
    explicit AttributedPiece(AttributedString text) : text_(std::move(text)) {}

    void append(AttributedString& target, const StringStyle& baseStyle, bool isLastElement) const override {
        // Each run is appended on its own with its attributes passed along, so a string with two
        // runs gives two appends.
        for (const AttributedString::Run& run : text_.runs()) {
            const QString runText = text_.string().mid(run.range.location, run.range.length);
            target.append(baseStyle.makeAttributedString(runText, &run.attributes));
        }
        applyKernStep(target, isLastElement);
    }

private:
    AttributedString text_;
};

class SpecialPiece : public Composable {
public:
    explicit SpecialPiece(Special special) : special_(special) {}

    // A special character never hides its kerning: it is spacing by nature.
    void append(AttributedString& target, const StringStyle& baseStyle, bool) const override {
        target.append(baseStyle.makeAttributedString(description(special_)));
        // This always restores, ignoring isLastElement, so even a final special character keeps
        // its kerning.
        restoreTrailingKern(target);
    }

private:
    Special special_;
};

class ImagePiece : public Composable {
public:
    explicit ImagePiece(platform::Image image) : image_(std::move(image)) {}

    void append(AttributedString& target, const StringStyle& baseStyle, bool) const override {
        // An unset baseline offset counts as 0.
        const double offset = baselineOffsetOf(baseStyle);
        platform::TextAttachment attachment;
        // Only template images under a style with a colour are tinted; all others are used as
        // given.
        attachment.image =
            (image_.isTemplate && baseStyle.color) ? tintedImage(image_, *baseStyle.color) : image_;
        // The bounds use the image's own size, even when the image is tinted.
        attachment.bounds = QRectF(QPointF(0, offset), image_.size);
        // The image travels as a single attachment character that carries the attachment
        // attribute.
        AttributedString piece(QString(platform::kAttachmentCharacter),
                               {{attribute::kAttachment, attachment}});
        // The attachment's bounds carry the offset; a baseline attribute would move it twice.
        platform::AttributeDictionary attributes = baseStyle.attributeDictionary();
        attributes.erase(attribute::kBaselineOffset);
        // No kern step follows, so an image keeps its kerning even as the last element.
        piece.addAttributes(attributes, {0, piece.length()});
        target.append(piece);
    }

private:
    static double baselineOffsetOf(const StringStyle& style) { return style.baselineOffset.value_or(0); }

    platform::Image image_;
};

}  // namespace

void removeTrailingKern(AttributedString& target) {
    moveTrailingAttribute(target, attribute::kKern, removedKernAttribute());
}

void restoreTrailingKern(AttributedString& target) {
    moveTrailingAttribute(target, removedKernAttribute(), attribute::kKern);
}

Piece::Piece(QString text) : composable_(std::make_shared<const TextPiece>(std::move(text))) {}

Piece::Piece(const char* text) : Piece(QString::fromUtf8(text)) {}

Piece::Piece(AttributedString text) : composable_(std::make_shared<const AttributedPiece>(std::move(text))) {}

Piece::Piece(Special special) : composable_(std::make_shared<const SpecialPiece>(special)) {}

Piece::Piece(platform::Image image) : composable_(std::make_shared<const ImagePiece>(std::move(image))) {}

Piece::Piece(const Tab& tab) : composable_(std::make_shared<const Tab>(tab)) {}

Piece::Piece(std::shared_ptr<const Composable> composable) : composable_(std::move(composable)) {
    if (!composable_) {
        // qFatal ends the program, so a Piece never holds null and append can dereference without
        // a check.
        qFatal("A piece of styled text must not be null");
    }
}

AttributedString Piece::attributedString() const {
    return composed({*this}, StringStyle());
}

AttributedString Piece::styled(const StringStyle& style, const std::vector<StringStyle::Part>& overrides,
                               bool removeTrailingKern) const {
    AttributedString target;
    // The overrides become a style merged over `style`. The flag is passed as isLastElement, so
    // true hides the trailing kerning.
    append(target, style.merging(StringStyle(overrides)), removeTrailingKern);
    return target;
}

AttributedString Piece::styledWithParts(const std::vector<StringStyle::Part>& parts,
                                        bool removeTrailingKern) const {
    return styled(StringStyle(parts), {}, removeTrailingKern);
}

AttributedString composed(const std::vector<Piece>& pieces, const StringStyle& baseStyle,
                          const std::optional<Piece>& separator) {
    AttributedString result;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        // Only the final piece is told it is last. Separators are always appended as non-last, so
        // they never hide their kerning.
        const bool isLast = i + 1 == pieces.size();
        pieces[i].append(result, baseStyle, isLast);
        if (separator && !isLast) {
            separator->append(result, baseStyle);
        }
    }
    return result;
}

AttributedString joined(const std::vector<Piece>& pieces, const std::optional<Piece>& separator) {
    return composed(pieces, StringStyle(), separator);
}

AttributedString styled(const AttributedString& text, const StringStyle& style,
                        const std::vector<StringStyle::Part>& overrides) {
    const platform::AttributeDictionary attributes = style.applying(overrides).attributeDictionary();
    AttributedString copy = text;
    // Empty text is returned unchanged, as there is no range to add attributes to.
    if (!copy.isEmpty()) {
        for (const auto& [name, value] : attributes) {
            // Each attribute spans the whole text; names the style does not set keep their
            // existing values.
            copy.addAttribute(name, value, {0, copy.length()});
        }
    }
    return copy;
}

}  // namespace damask
