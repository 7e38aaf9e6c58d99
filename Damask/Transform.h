#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <string>

namespace damask {

// A case transform of text: in the user's locale, in a given locale (an ICU
// locale id such as "tr_TR"), or any function from text to text.
class Transform {
public:
    enum class Kind {
        lowercase,
        uppercase,
        capitalized,
        lowercaseWithLocale,
        uppercaseWithLocale,
        capitalizedWithLocale,
        custom,
    };
    using Function = std::function<QString(const QString&)>;

    static Transform lowercase() { return Transform(Kind::lowercase); }
    static Transform uppercase() { return Transform(Kind::uppercase); }
    static Transform capitalized() { return Transform(Kind::capitalized); }
    static Transform lowercaseWithLocale(std::string locale);
    static Transform uppercaseWithLocale(std::string locale);
    static Transform capitalizedWithLocale(std::string locale);
    static Transform custom(Function function);

    Kind kind() const { return kind_; }
    const std::string& locale() const { return locale_; }

    // The function that applies the transform to a text.
    Function textFunction() const;

    // Custom transforms are equal only when they are copies of one another.
    bool operator==(const Transform&) const = default;

private:
    explicit Transform(Kind kind) : kind_(kind) {}

    Kind kind_;
    std::string locale_;
    std::shared_ptr<const Function> custom_;
};

}  // namespace damask
