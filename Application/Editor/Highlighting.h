#pragma once

#include <vector>

#include "Application/Editor/CustomLinks.h"
#include "Platform/Text/AttributedString.h"
#include "Platform/Text/RegularExpression.h"

namespace scrivloom {

// The highlighting passes that every view showing note text runs over the
// whole text after a change, in this order: removeHighlightAttributes,
// applyStyles, applyCustomLinks. Main thread only.

// Removes the link, font, text colour and background colour attributes. An
// underline or cursor that an earlier link pass left stays.
void removeHighlightAttributes(platform::AttributedString& text);

// Adds Styles::shared().defaultAttributes() over the whole text.
void applyStyles(platform::AttributedString& text);

// Adds a link for every match of every rule of customLinkRules, in rule order
// (a later rule's link wins where two overlap): Styles::shared()
// .linkAttributes() plus the link text, which is the rule's template with
// "{{i}}" replaced by the text of range i of the match, for i from 0 (the whole
// match) up, in that order; a group that took no part gives "". Matching is
// case-insensitive; a pattern that does not compile is skipped.
void applyCustomLinks(platform::AttributedString& text);
// The same with other rules.
void applyCustomLinks(platform::AttributedString& text, const std::vector<CustomLinks::Linker>& rules);

// The three passes in their order, with the colours of the dark appearance
// when `dark`, else of the light one, whatever the appearance in force: for
// a view drawn in an appearance of its own.
void highlight(platform::AttributedString& text, bool dark);

// The link a rule makes of `match` in `text`: `urlTemplate` with "{{i}}"
// replaced by the text of range i of the match, for i from 0 up.
QString customLinkURL(QStringView text, const QString& urlTemplate, const platform::RegexMatch& match);

}  // namespace scrivloom
