/*
 * Produces a readable copy of attributed text in two passes. The first pass scans code points and
 * labels special characters, labelling an attachment by its image size. The second pass walks the
 * graphemes of that result and labels those whose Unicode name string marks them unassigned. Each
 * pass gathers its labels with their ranges and then replaces them from last to first.
 */
#include "Damask/DebugString.h"

#include <unicode/uchar.h>

#include <vector>

#include "Damask/Special.h"
#include "Platform/Text/Graphemes.h"

namespace damask {

namespace attribute = platform::attribute;
using platform::AttributedString;
using platform::TextRange;

namespace {

struct Label {
    TextRange range;
    QString text;
};

void replaceLastFirst(AttributedString& text, const std::vector<Label>& labels) {
    // Labels are gathered in ascending position. Replacing in reverse changes lengths only after
    // each label, so the ranges of earlier labels stay correct.
    for (auto label = labels.rbegin(); label != labels.rend(); ++label) {
        text.replaceCharacters(label->range, label->text);
    }
}

QString attachmentLabel(const AttributedString& text, qsizetype position) {
    const auto* attachment = platform::findAttributeOf<platform::TextAttachment>(text.attributes(position),
                                                                                 attribute::kAttachment);
    // An attachment without an image gets the character's own name.
    if (attachment && attachment->image) {
        // %.3g keeps three significant digits, so a width of 1234 prints as 1.23e+03.
        return QString::asprintf("image size='%.3gx%.3g'", attachment->image->size.width(),
                                 attachment->image->size.height());
    }
    return QStringLiteral("objectReplacementCharacter");
}

// The character's Unicode names in the "\N{NAME}" form, one per code point;
// unassigned code points get the name "<unassigned-XXXX>".
QString unicodeNames(QStringView character) {
    QString names;
    for (const char32_t scalar : character.toUcs4()) {
        char buffer[128];
        UErrorCode status = U_ZERO_ERROR;
        // U_EXTENDED_CHAR_NAME yields a name even for code points without a regular name, such as
        // the unassigned form checked below.
        const int32_t length =
            u_charName(static_cast<UChar32>(scalar), U_EXTENDED_CHAR_NAME, buffer, sizeof buffer, &status);
        names += QStringLiteral("\\N{");
        // On failure the braces stay empty, giving \N{}.
        if (U_SUCCESS(status)) {
            names += QString::fromLatin1(buffer, length);
        }
        names += QLatin1Char('}');
    }
    return names;
}

}  // namespace

AttributedString debugAttributedString(const AttributedString& text) {
    AttributedString result = text;
    const QString& plain = text.string();

    std::vector<Label> labels;
    for (qsizetype position = 0; position < plain.size();) {
        const QChar unit = plain.at(position);
        char32_t value = unit.unicode();
        qsizetype length = 1;
        // Only a valid surrogate pair is combined; a lone surrogate is handled as its own unit.
        if (unit.isHighSurrogate() && position + 1 < plain.size() &&
            plain.at(position + 1).isLowSurrogate()) {
            value = QChar::surrogateToUcs4(unit, plain.at(position + 1));
            length = 2;
        }
        const std::optional<Special> special = specialFromScalar(value);
        if (special && *special != Special::space) {
            const QString label = *special == Special::objectReplacementCharacter
                                      ? attachmentLabel(text, position)
                                      : name(*special);
            labels.push_back({{position, length}, QStringLiteral("<DMK:") + label + QStringLiteral("/>")});
        }
        position += length;
    }
    replaceLastFirst(result, labels);

    labels.clear();
    // Positions now index `result`, which the first pass has already changed.
    qsizetype position = 0;
    platform::forEachGrapheme(result.string(), [&](QStringView character) {
        const QString names = unicodeNames(character);
        // The start is tested against the first code point's name and the end against the last, so
        // a single unassigned code point gives \N{<unassigned-XXXX>} and matches.
        if (names.startsWith(QLatin1String("\\N{<unassigned-")) && names.endsWith(QLatin1String(">}"))) {
            QString label = names;
            // Together these two replacements turn \N{<unassigned-XXXX>} into <DMK:unicode
            // value='XXXX'/>.
            label.replace(QLatin1String("\\N{<unassigned-"), QLatin1String("<DMK:unicode value='"));
            label.replace(QLatin1String(">}"), QLatin1String("'/>"));
            labels.push_back({{position, character.size()}, label});
        }
        position += character.size();
        return true;
    });
    replaceLastFirst(result, labels);
    return result;
}

QString debugString(const AttributedString& text) {
    return debugAttributedString(text).string();
}

}  // namespace damask
