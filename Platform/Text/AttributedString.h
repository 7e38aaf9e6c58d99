#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "Platform/Text/AttributeValue.h"
#include "Platform/Text/TextRange.h"

namespace platform {

// Text with attributes: a QString and, over it, runs of attribute dictionaries
// that cover every UTF-16 unit exactly once. Neighbouring runs with equal
// attributes are always joined, so a run's range is the longest stretch over
// which the attributes stay the same. A value: copies are independent.
//
// Ranges count UTF-16 units. A range that reaches past the end of the text is a
// programmer error and ends the process.
class AttributedString {
public:
    // One stretch of equal attributes.
    struct Run {
        TextRange range;
        AttributeDictionary attributes;
    };

    AttributedString() = default;
    explicit AttributedString(QString text, AttributeDictionary attributes = {});

    // ----- Reading

    const QString& string() const { return text_; }
    qsizetype length() const { return text_.size(); }
    bool isEmpty() const { return text_.isEmpty(); }

    // The attributes of the unit at `index` (0 ≤ index < length); when
    // `effectiveRange` is given it receives the range of the run that holds it.
    const AttributeDictionary& attributes(qsizetype index, TextRange* effectiveRange = nullptr) const;
    // The value of one attribute at `index`, or null when the unit lacks it;
    // `effectiveRange` receives the run's range as above.
    const AttributeValue* attribute(const AttributeName& name, qsizetype index,
                                    TextRange* effectiveRange = nullptr) const;
    // The runs, in text order.
    const std::vector<Run>& runs() const { return runs_; }

    // Calls `visit` for every run that meets `range`, clipped to it, in order,
    // until `visit` sets its `stop` argument.
    void enumerateAttributes(
        TextRange range,
        const std::function<void(const AttributeDictionary&, TextRange, bool& stop)>& visit) const;
    // Calls `visit` for every stretch of `range` over which attribute `name`
    // keeps one value (null where absent), in order, until `stop` is set.
    void enumerateAttribute(
        const AttributeName& name, TextRange range,
        const std::function<void(const AttributeValue*, TextRange, bool& stop)>& visit) const;

    // The characters of `range` with their attributes.
    AttributedString attributedSubstring(TextRange range) const;

    // ----- Changing attributes

    // Replaces every attribute over `range` with `attributes`.
    void setAttributes(const AttributeDictionary& attributes, TextRange range);
    // Sets one attribute over `range`; the other attributes stay.
    void addAttribute(const AttributeName& name, const AttributeValue& value, TextRange range);
    // Sets every entry of `attributes` over `range`; other attributes stay.
    void addAttributes(const AttributeDictionary& attributes, TextRange range);
    // Removes one attribute over `range`.
    void removeAttribute(const AttributeName& name, TextRange range);

    // ----- Changing characters

    void append(const AttributedString& other);
    // Appends plain text with the given attributes.
    void append(const QString& text, const AttributeDictionary& attributes = {});
    void insert(const AttributedString& other, qsizetype index);
    // Replaces the characters of `range` with `text`. The new characters take the
    // attributes of the first replaced unit; when `range` is empty, those of the
    // unit before it (or after it, at the start); with no text at all, none.
    void replaceCharacters(TextRange range, const QString& text);
    // Replaces the characters of `range` with `other`, attributes and all.
    void replaceCharacters(TextRange range, const AttributedString& other);
    void deleteCharacters(TextRange range);

    bool operator==(const AttributedString& other) const;

private:
    QString text_;
    std::vector<Run> runs_;

    void checkRange(TextRange range) const;
    std::size_t runIndexAt(qsizetype index) const;
    // Splits runs so that `index` starts one; returns that run's index.
    std::size_t splitAt(qsizetype index);
    void coalesce();
    void renumber(std::size_t fromRun);
    void changeAttributes(TextRange range, const std::function<void(AttributeDictionary&)>& change);
};

}  // namespace platform
