#pragma once

#include <QColor>
#include <QString>
#include <QUrl>
#include <QtGlobal>
#include <map>
#include <optional>
#include <variant>
#include <vector>

#include "Platform/Text/AttributeNames.h"
#include "Platform/Text/Font.h"
#include "Platform/Text/ParagraphStyle.h"
#include "Platform/Text/TextAttachment.h"

namespace platform {

class AttributeValue;
using AttributeList = std::vector<AttributeValue>;

// The value of one attribute of styled text: a number, a string, a URL, a
// colour, a font, a paragraph style, an attachment or a list of such values.
// Values compare by content; a number stored as an integer never equals one
// stored as a real number.
class AttributeValue {
public:
    using Storage = std::variant<bool, qint64, double, QString, QUrl, QColor, Font, ParagraphStyle,
                                 TextAttachment, AttributeList>;

    AttributeValue(bool value) : storage_(value) {}
    AttributeValue(int value) : storage_(qint64{value}) {}
    AttributeValue(qint64 value) : storage_(value) {}
    AttributeValue(double value) : storage_(value) {}
    AttributeValue(QString value) : storage_(std::move(value)) {}
    AttributeValue(const char* value) : storage_(QString::fromUtf8(value)) {}
    AttributeValue(QUrl value) : storage_(std::move(value)) {}
    AttributeValue(QColor value) : storage_(std::move(value)) {}
    AttributeValue(Font value) : storage_(std::move(value)) {}
    AttributeValue(ParagraphStyle value) : storage_(std::move(value)) {}
    AttributeValue(TextAttachment value) : storage_(std::move(value)) {}
    AttributeValue(AttributeList value) : storage_(std::move(value)) {}

    // The value when it holds a T, else null.
    template <class T>
    const T* get() const {
        return std::get_if<T>(&storage_);
    }
    template <class T>
    T* get() {
        return std::get_if<T>(&storage_);
    }
    template <class T>
    bool holds() const {
        return std::holds_alternative<T>(storage_);
    }

    // The value as a number when it holds an integer, a real number or a flag.
    std::optional<double> number() const;
    // The value as an integer when it holds one (or a flag).
    std::optional<qint64> integer() const;

    const Storage& storage() const { return storage_; }

    bool operator==(const AttributeValue& other) const;

private:
    Storage storage_;
};

// Attributes of a stretch of text, keyed by attribute name.
using AttributeDictionary = std::map<AttributeName, AttributeValue>;

// The value under `name`, or null when the dictionary lacks it.
const AttributeValue* findAttribute(const AttributeDictionary& attributes, const AttributeName& name);

// The value under `name` when it is a T, else null.
template <class T>
const T* findAttributeOf(const AttributeDictionary& attributes, const AttributeName& name) {
    const AttributeValue* value = findAttribute(attributes, name);
    return value ? value->get<T>() : nullptr;
}

// The results point into the dictionary, so a temporary one would leave them dangling.
const AttributeValue* findAttribute(AttributeDictionary&& attributes, const AttributeName& name) = delete;
template <class T>
const T* findAttributeOf(AttributeDictionary&& attributes, const AttributeName& name) = delete;

}  // namespace platform
