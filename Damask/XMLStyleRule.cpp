/*
 * Builds rules for tagged text, answers styler queries from a list of those rules, and keeps the
 * process-wide default styler. Each factory sets a rule's kind and element and fills only the one
 * payload that kind uses. The rule Styler scans its list in order for each query. For a style, a
 * rule for the element takes precedence over a registry rule wherever either stands. The default
 * styler lives in one function-local static that defaultXMLStyler copies out and
 * setDefaultXMLStyler overwrites.
 */
#include "Damask/XMLStyleRule.h"

#include <utility>

namespace damask {

XMLStyleRule XMLStyleRule::styles(std::shared_ptr<NamedStyles> registry) {
    XMLStyleRule rule(Kind::styles, QString());
    rule.registry_ = std::move(registry);
    return rule;
}

XMLStyleRule XMLStyleRule::style(QString element, StringStyle style) {
    XMLStyleRule rule(Kind::style, std::move(element));
    rule.style_ = std::move(style);
    return rule;
}

XMLStyleRule XMLStyleRule::enter(QString element, Piece insert) {
    XMLStyleRule rule(Kind::enter, std::move(element));
    rule.insert_ = std::move(insert);
    return rule;
}

XMLStyleRule XMLStyleRule::exit(QString element, Piece insert) {
    XMLStyleRule rule(Kind::exit, std::move(element));
    rule.insert_ = std::move(insert);
    return rule;
}

// Two passes: a style rule naming the element wins even when a styles rule stands before it in the
// list. The attributes and the current style are never consulted.
std::optional<StringStyle> XMLStyleRule::Styler::style(const QString& element, const XMLAttributes&,
                                                       const StringStyle&) const {
    for (const XMLStyleRule& rule : rules_) {
        if (rule.kind() == Kind::style && rule.element() == element) {
            return rule.elementStyle();
        }
    }
    // Only the first styles rule is asked. Its answer, absent included, is returned as it stands,
    // so any later styles rule is never reached.
    for (const XMLStyleRule& rule : rules_) {
        if (rule.kind() == Kind::styles) {
            return rule.registry()->styleNamed(element);
        }
    }
    return std::nullopt;
}

std::optional<Piece> XMLStyleRule::Styler::prefix(const QString& element, const XMLAttributes&) const {
    for (const XMLStyleRule& rule : rules_) {
        if (rule.kind() == Kind::enter && rule.element() == element) {
            return rule.insert();
        }
    }
    return std::nullopt;
}

std::optional<Piece> XMLStyleRule::Styler::suffix(const QString& element) const {
    for (const XMLStyleRule& rule : rules_) {
        if (rule.kind() == Kind::exit && rule.element() == element) {
            return rule.insert();
        }
    }
    return std::nullopt;
}

std::vector<XMLStyleRule> specialCharacterRules() {
    std::vector<XMLStyleRule> rules;
    for (const Special special : everyCase()) {
        const QString element = QStringLiteral("DMK:") + name(special);
        rules.push_back(XMLStyleRule::enter(element, Piece(special)));
        // The empty style rule is found in the first pass, so these elements never fall through to
        // a registry lookup.
        rules.push_back(XMLStyleRule::style(element, StringStyle()));
    }
    return rules;
}

namespace {

std::shared_ptr<const XMLStyler>& defaultStylerStorage() {
    // Built once, on the first call of either accessor, from whatever registry
    // NamedStyles::shared() holds at that moment.
    static std::shared_ptr<const XMLStyler> styler = [] {
        std::vector<XMLStyleRule> rules = specialCharacterRules();
        rules.push_back(XMLStyleRule::styles(NamedStyles::shared()));
        return std::make_shared<const XMLStyleRule::Styler>(std::move(rules));
    }();
    return styler;
}

}  // namespace

std::shared_ptr<const XMLStyler> defaultXMLStyler() {
    return defaultStylerStorage();
}

void setDefaultXMLStyler(std::shared_ptr<const XMLStyler> styler) {
    defaultStylerStorage() = std::move(styler);
}

}  // namespace damask
