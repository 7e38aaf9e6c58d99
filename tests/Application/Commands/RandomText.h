#pragma once

#include <QString>
#include <QStringView>
#include <random>
#include <span>
#include <vector>

namespace randomtext {

// Fragments that meet every way a quick path over plain text can go wrong: runs
// of ASCII long enough to be taken a block at a time, blanks and tabs, every
// kind of line break (LF, CR LF, a lone CR, U+0085, U+2028, U+2029) and empty
// lines, accented letters precomposed and with combining marks, a wide
// character, a surrogate pair, an emoji sequence, and lone high and low
// surrogates.
inline const std::vector<QString>& fragments() {
    static const std::vector<QString> all{
        QStringLiteral("a"),
        QStringLiteral("fox"),
        QStringLiteral("The quick brown fox jumps over the lazy dog"),
        QStringLiteral("supercalifragilisticexpialidocious"),
        QStringLiteral(" "),
        QStringLiteral("  "),
        QStringLiteral("\t"),
        QStringLiteral("\n"),
        QStringLiteral("\n\n"),
        QStringLiteral("\r\n"),
        QStringLiteral("\r"),
        QStringLiteral("\u0085"),
        QStringLiteral("\u2028"),
        QStringLiteral("\u2029"),
        QStringLiteral("caf\u00e9"),
        QStringLiteral("e\u0301"),
        QStringLiteral("\u0301"),
        QStringLiteral("\u65e5\u672c"),
        QStringLiteral("\U0001F600"),
        QStringLiteral("\U0001F469\u200D\U0001F4BB"),
        QStringLiteral("\u00a0"),
        QStringLiteral("9"),
        QStringLiteral("."),
        QStringView(u"\xD83D").toString(),
        QStringView(u"\xDE00").toString(),
    };
    return all;
}

// Up to `longest` of `pieces`, each picked at random.
inline QString joined(std::mt19937& random, std::span<const QString> pieces, int longest) {
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    QString result;
    for (int i = std::uniform_int_distribution<int>(0, longest)(random); i > 0; --i) {
        result += pieces[pick(random)];
    }
    return result;
}

// A text of up to `longest` fragments; about one text in four is given a
// final line feed.
inline QString text(std::mt19937& random, int longest) {
    QString result = joined(random, fragments(), longest);
    if (random() % 4 == 0) {
        result += u'\n';
    }
    return result;
}

// Texts of a few million units, long enough to be worked on in parts on
// several threads with each part ending at a line break: random fragments,
// one line without a break, and that line with breaks only at its start or
// only at its end, where no part can end at the break it aims for.
inline std::vector<QString> longTexts(std::mt19937& random) {
    QString mixed;
    while (mixed.size() < (qsizetype(3) << 20)) {
        mixed += text(random, 40);
    }
    const QString oneLine(qsizetype(3) << 20, u'x');
    return {mixed, oneLine, QStringLiteral("a\r\nb\u2028") + oneLine, oneLine + QStringLiteral("\n\nc\r")};
}

// Texts just below and just above `threshold` units and one several times
// longer, each made of `block(random)` texts cut at its length: for work
// that is done in parts on several threads from the threshold on.
template <typename Block>
std::vector<QString> textsAroundLength(std::mt19937& random, qsizetype threshold, Block block) {
    std::vector<QString> texts;
    for (const qsizetype length : {threshold - 300, threshold + 300, 6 * threshold}) {
        QString text;
        while (text.size() < length) {
            text += block(random);
        }
        text.truncate(length);
        texts.push_back(text);
    }
    return texts;
}

}  // namespace randomtext
