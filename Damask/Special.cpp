/*
 * Maps named special characters to their names and scalars through one fixed table that lists each
 * enumerator once, in declaration order. Lookups by scalar and by case scan that table linearly.
 * The replaceable case list starts as a copy of the table's order. Replacing that list changes
 * only what everyCase returns: specialFromScalar and name keep using the full table.
 */
#include "Damask/Special.h"

#include <utility>

namespace damask {

namespace {

struct SpecialEntry {
    Special special;
    const char* name;
};

constexpr SpecialEntry kEntries[] = {
    {Special::tab, "tab"},
    {Special::lineFeed, "lineFeed"},
    {Special::verticalTab, "verticalTab"},
    {Special::formFeed, "formFeed"},
    {Special::carriageReturn, "carriageReturn"},
    {Special::space, "space"},
    {Special::nextLine, "nextLine"},
    {Special::noBreakSpace, "noBreakSpace"},
    {Special::enSpace, "enSpace"},
    {Special::emSpace, "emSpace"},
    {Special::figureSpace, "figureSpace"},
    {Special::thinSpace, "thinSpace"},
    {Special::hairSpace, "hairSpace"},
    {Special::zeroWidthSpace, "zeroWidthSpace"},
    {Special::nonBreakingHyphen, "nonBreakingHyphen"},
    {Special::figureDash, "figureDash"},
    {Special::enDash, "enDash"},
    {Special::emDash, "emDash"},
    {Special::horizontalEllipsis, "horizontalEllipsis"},
    {Special::lineSeparator, "lineSeparator"},
    {Special::paragraphSeparator, "paragraphSeparator"},
    {Special::leftToRightOverride, "leftToRightOverride"},
    {Special::narrowNoBreakSpace, "narrowNoBreakSpace"},
    {Special::wordJoiner, "wordJoiner"},
    {Special::minusSign, "minusSign"},
    {Special::objectReplacementCharacter, "objectReplacementCharacter"},
};

std::vector<Special>& everyCaseStorage() {
    static std::vector<Special> cases = [] {
        std::vector<Special> all;
        for (const SpecialEntry& entry : kEntries) {
            all.push_back(entry.special);
        }
        return all;
    }();
    return cases;
}

}  // namespace

// Linear scan over 26 entries; a scalar not in the table, such as 0x0041, gives nothing.
std::optional<Special> specialFromScalar(char32_t scalar) {
    for (const SpecialEntry& entry : kEntries) {
        if (static_cast<char32_t>(entry.special) == scalar) {
            return entry.special;
        }
    }
    return std::nullopt;
}

QString description(Special special) {
    // The enumerator's value is the scalar itself, so emDash gives the one-character string for
    // U+2014.
    const char32_t scalar = static_cast<char32_t>(special);
    return QString::fromUcs4(&scalar, 1);
}

QString name(Special special) {
    for (const SpecialEntry& entry : kEntries) {
        if (entry.special == special) {
            return QString::fromLatin1(entry.name);
        }
    }
    // Reached only for a value cast from a scalar that is not in the table; such a value gets an
    // empty string.
    return {};
}

const std::vector<Special>& everyCase() {
    return everyCaseStorage();
}

void setEveryCase(std::vector<Special> cases) {
    everyCaseStorage() = std::move(cases);
}

}  // namespace damask
