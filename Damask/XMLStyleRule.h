#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "Damask/Composable.h"
#include "Damask/NamedStyles.h"
#include "Damask/StringStyle.h"
#include "Damask/XMLStyler.h"

namespace damask {

// ----- Rules for tagged text

// One rule: element names looked up in a registry (`styles`), a style for one
// element (`style`), or content inserted where an element starts (`enter`) or
// ends (`exit`).
class XMLStyleRule {
public:
    enum class Kind { styles, style, enter, exit };

    static XMLStyleRule styles(std::shared_ptr<NamedStyles> registry);
    static XMLStyleRule style(QString element, StringStyle style);
    static XMLStyleRule enter(QString element, Piece insert);
    static XMLStyleRule exit(QString element, Piece insert);

    Kind kind() const { return kind_; }
    const QString& element() const { return element_; }
    const std::shared_ptr<NamedStyles>& registry() const { return registry_; }
    const std::optional<StringStyle>& elementStyle() const { return style_; }
    const std::optional<Piece>& insert() const { return insert_; }

    // The styler that answers from a list of rules: for a style, the first
    // `style` rule naming the element, else the first `styles` rule's registry
    // alone (which reports a missing name); for a prefix or suffix, the first
    // `enter` or `exit` rule naming the element.
    class Styler;

private:
    XMLStyleRule(Kind kind, QString element) : kind_(kind), element_(std::move(element)) {}

    Kind kind_;
    QString element_;
    std::shared_ptr<NamedStyles> registry_;
    std::optional<StringStyle> style_;
    std::optional<Piece> insert_;
};

class XMLStyleRule::Styler : public XMLStyler {
public:
    explicit Styler(std::vector<XMLStyleRule> rules) : rules_(std::move(rules)) {}

    const std::vector<XMLStyleRule>& rules() const { return rules_; }

    std::optional<StringStyle> style(const QString& element, const XMLAttributes& attributes,
                                     const StringStyle& currentStyle) const override;
    std::optional<Piece> prefix(const QString& element, const XMLAttributes& attributes) const override;
    std::optional<Piece> suffix(const QString& element) const override;

private:
    std::vector<XMLStyleRule> rules_;
};

// Two rules for each character of everyCase(), made fresh on every call: an
// `enter` rule for the element "DMK:" + its name inserting the character, and a
// `style` rule for that element with the empty style.
std::vector<XMLStyleRule> specialCharacterRules();

// The styler the `xml` style part takes: made on first use from the special
// character rules and the registry NamedStyles::shared() holds at that moment.
// Reading and replacing are not guarded; replace it before styling starts.
std::shared_ptr<const XMLStyler> defaultXMLStyler();
void setDefaultXMLStyler(std::shared_ptr<const XMLStyler> styler);

}  // namespace damask
