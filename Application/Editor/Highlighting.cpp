/*
 * Runs the highlighting passes over attributed note text: strips the highlight attributes, lays
 * the style defaults over the whole text, then finds every match of the link rules and adds the
 * link attributes. Links are gathered first and then merged into the text in one sweep that cuts
 * the text at every run and link boundary. That sweep rebuilds the string piece by piece.
 */
#include "Application/Editor/Highlighting.h"

#include <algorithm>
#include <set>

#include "Application/Editor/Styles.h"
#include "Platform/Text/AttributeNames.h"
#include "Platform/Text/RegularExpression.h"

namespace scrivloom {
namespace {

using platform::AttributeDictionary;
using platform::AttributedString;
using platform::TextRange;

// One link to add: where it lies and every attribute it sets there.
struct Link {
    TextRange range;
    AttributeDictionary attributes;
};

// Every link the rules make, in the order they are to be added, each in the
// look of `linkAttributes`.
std::vector<Link> findLinks(const QString& text, const std::vector<CustomLinks::Linker>& rules,
                            const AttributeDictionary& linkAttributes) {
    std::vector<Link> links;
    for (const CustomLinks::Linker& rule : rules) {
        const auto expression = platform::RegularExpression::make(
            rule.patternToHighlight, platform::RegularExpression::CaseInsensitive);
        if (!expression) {
            continue;
        }
        expression->enumerateMatches(text, [&](const platform::RegexMatch& match) {
            // Empty matches make no link, so every link range has a positive length.
            if (match.range().length > 0) {
                AttributeDictionary attributes = linkAttributes;
                attributes.insert_or_assign(platform::attribute::kLink,
                                            customLinkURL(text, rule.URLTemplate, match));
                links.push_back({match.range(), std::move(attributes)});
            }
            return true;
        });
    }
    return links;
}

// Adds every link's attributes over its range, later links over earlier ones,
// in one pass over the text: the same result as adding them one by one, without
// reworking all the runs for each of thousands of links.
void addLinks(AttributedString& text, const std::vector<Link>& links) {
    // The cuts are 0, the length, each run start and each link end point, so every piece between
    // two cuts lies in one run and is covered by one fixed set of links. For example, length 10,
    // one run [0,10) and a link [2,5) give cuts 0, 2, 5, 10 and the pieces [0,2), [2,5), [5,10).
    std::vector<qsizetype> cuts{0, text.length()};
    for (const AttributedString::Run& run : text.runs()) {
        cuts.push_back(run.range.location);
    }
    std::vector<std::size_t> byStart(links.size());
    std::vector<std::size_t> byEnd(links.size());
    for (std::size_t i = 0; i < links.size(); ++i) {
        byStart[i] = byEnd[i] = i;
        cuts.push_back(links[i].range.location);
        cuts.push_back(links[i].range.end());
    }
    // A stable sort keeps links that start together in the order they were found.
    std::stable_sort(byStart.begin(), byStart.end(), [&](std::size_t a, std::size_t b) {
        return links[a].range.location < links[b].range.location;
    });
    std::stable_sort(byEnd.begin(), byEnd.end(), [&](std::size_t a, std::size_t b) {
        return links[a].range.end() < links[b].range.end();
    });
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

    AttributedString result;
    // The active links are ordered by index, which is the order they were found, so a later rule's
    // attribute overwrites an earlier one's below.
    std::set<std::size_t> active;
    std::size_t nextStart = 0;
    std::size_t nextEnd = 0;
    std::size_t run = 0;
    const auto& runs = text.runs();
    for (std::size_t c = 0; c + 1 < cuts.size(); ++c) {
        const qsizetype from = cuts[c];
        // Links ending at or before this piece's start are retired before new ones join, so a link
        // ending exactly here does not cover the piece.
        while (nextEnd < byEnd.size() && links[byEnd[nextEnd]].range.end() <= from) {
            active.erase(byEnd[nextEnd++]);
        }
        while (nextStart < byStart.size() && links[byStart[nextStart]].range.location <= from) {
            // A link whose end has already been passed is not made active, since the end pointer
            // would never come back to remove it.
            if (links[byStart[nextStart]].range.end() > from) {
                active.insert(byStart[nextStart]);
            }
            ++nextStart;
        }
        // The cuts include every run start, so the piece lies wholly inside the run found here.
        while (runs[run].range.end() <= from) {
            ++run;
        }
        AttributeDictionary attributes = runs[run].attributes;
        for (const std::size_t index : active) {
            for (const auto& [name, value] : links[index].attributes) {
                attributes.insert_or_assign(name, value);
            }
        }
        result.append(text.string().mid(from, cuts[c + 1] - from), attributes);
    }
    text = std::move(result);
}

void addCustomLinks(AttributedString& text, const std::vector<CustomLinks::Linker>& rules,
                    const AttributeDictionary& linkAttributes) {
    const std::vector<Link> links = findLinks(text.string(), rules, linkAttributes);
    // With no links the text keeps its runs as they are.
    if (!links.empty()) {
        addLinks(text, links);
    }
}

}  // namespace

QString customLinkURL(QStringView text, const QString& urlTemplate, const platform::RegexMatch& match) {
    QString link = urlTemplate;
    // Ranges are replaced in order from 0, so "{{1}}" never touches "{{10}}". For example, a match
    // of "ISS-123" with group 1 at "123" turns "issue/{{1}}" into "issue/123".
    for (std::size_t i = 0; i < match.ranges.size(); ++i) {
        const TextRange range = match.ranges[i];
        const QString part =
            range.location < 0 ? QString() : text.mid(range.location, range.length).toString();
        link.replace(QStringLiteral("{{%1}}").arg(i), part);
    }
    return link;
}

void removeHighlightAttributes(AttributedString& text) {
    const TextRange whole{0, text.length()};
    for (const auto* name :
         {&platform::attribute::kLink, &platform::attribute::kFont, &platform::attribute::kForegroundColor,
          &platform::attribute::kBackgroundColor}) {
        text.removeAttribute(*name, whole);
    }
}

void applyStyles(AttributedString& text) {
    text.addAttributes(Styles::shared().defaultAttributes(), {0, text.length()});
}

void applyCustomLinks(AttributedString& text) {
    applyCustomLinks(text, customLinkRules);
}

void applyCustomLinks(AttributedString& text, const std::vector<CustomLinks::Linker>& rules) {
    addCustomLinks(text, rules, Styles::shared().linkAttributes());
}

void highlight(AttributedString& text, bool dark) {
    removeHighlightAttributes(text);
    // The dark or light defaults are asked for explicitly, not those of the appearance in force.
    text.addAttributes(Styles::shared().defaultAttributes(dark), {0, text.length()});
    addCustomLinks(text, customLinkRules, Styles::shared().linkAttributes(dark));
}

}  // namespace scrivloom
