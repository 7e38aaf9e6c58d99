#include "Platform/Text/RichTextImport.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextDocument>
#include <chrono>
#include <vector>

#include "Platform/Foundation/Process.h"

namespace platform {

namespace {

// Far more than a clipboard's worth of RTF takes; a converter that hangs
// must not hold the caller (the clipboard hot key) for long.
constexpr std::chrono::seconds kConversionLimit{10};

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

// One control word: its name, its number (when it has one) and where the
// input goes on after it, its delimiting space included.
struct ControlWord {
    QByteArray name;
    std::optional<long long> number;
    qsizetype end = 0;
};

// Reads the control word whose backslash is at `at`; the caller has checked
// that a letter follows it.
ControlWord readControlWord(const QByteArray& rtf, qsizetype at) {
    ControlWord word;
    qsizetype i = at + 1;
    while (i < rtf.size() && isAsciiLetter(rtf[i])) {
        word.name.append(rtf[i++]);
    }
    const qsizetype numberStart = i;
    if (i < rtf.size() && rtf[i] == '-') {
        ++i;
    }
    const qsizetype digitsStart = i;
    while (i < rtf.size() && isAsciiDigit(rtf[i]) && i - digitsStart < 10) {
        ++i;
    }
    if (i > digitsStart) {
        word.number = rtf.mid(numberStart, i - numberStart).toLongLong();
    } else {
        i = numberStart;
    }
    if (i < rtf.size() && rtf[i] == ' ') {
        ++i;
    }
    word.end = i;
    return word;
}

// Where the fallback character at `at` ends: a hex escape, a control word or
// symbol, or one byte. Braces end the fallbacks without being one.
qsizetype fallbackEnd(const QByteArray& rtf, qsizetype at) {
    if (rtf[at] != '\\' || at + 1 >= rtf.size()) {
        return at + 1;
    }
    if (rtf[at + 1] == '\'') {
        return std::min(at + 4, rtf.size());
    }
    if (isAsciiLetter(rtf[at + 1])) {
        return readControlWord(rtf, at).end;
    }
    return at + 2;
}

// The converter mishandles Unicode characters: after \uN it drops one byte
// more than the fallbacks, and it ignores \ucN, so the text after every
// accented or foreign character lost a letter. Each \uN is rewritten with
// exactly one fallback in the one form the converter skips rightly (a hex
// escape), and the source's own fallbacks, as many as the group's \ucN
// says, are dropped here.
QByteArray withOneFallbackPerUnicodeCharacter(const QByteArray& rtf) {
    QByteArray out;
    out.reserve(rtf.size() + rtf.size() / 8);
    std::vector<long long> fallbackCounts{1};
    qsizetype i = 0;
    while (i < rtf.size()) {
        const char c = rtf[i];
        if (c == '{') {
            fallbackCounts.push_back(fallbackCounts.back());
            out.append(c);
            ++i;
        } else if (c == '}') {
            if (fallbackCounts.size() > 1) {
                fallbackCounts.pop_back();
            }
            out.append(c);
            ++i;
        } else if (c == '\\' && i + 1 < rtf.size() && isAsciiLetter(rtf[i + 1])) {
            const ControlWord word = readControlWord(rtf, i);
            if (word.name == "uc" && word.number) {
                fallbackCounts.back() = std::max(0LL, *word.number);
                // Kept as a word of its own, so that letters after it do
                // not join the word before it.
                out.append("\\uc1 ");
                i = word.end;
            } else if (word.name == "u" && word.number) {
                out.append("\\u").append(QByteArray::number(*word.number)).append(" \\'3f");
                i = word.end;
                for (long long left = fallbackCounts.back(); left > 0 && i < rtf.size(); --left) {
                    if (rtf[i] == '{' || rtf[i] == '}') {
                        break;
                    }
                    i = fallbackEnd(rtf, i);
                }
            } else if (word.name == "bin" && word.number && *word.number > 0) {
                // Binary data is copied as it stands: its bytes are no RTF.
                const qsizetype end = std::min(rtf.size(), word.end + qsizetype(*word.number));
                out.append(rtf.mid(i, end - i));
                i = end;
            } else {
                out.append(rtf.mid(i, word.end - i));
                i = word.end;
            }
        } else if (c == '\\' && i + 1 < rtf.size()) {
            const qsizetype end = rtf[i + 1] == '\'' ? std::min(i + 4, rtf.size()) : i + 2;
            out.append(rtf.mid(i, end - i));
            i = end;
        } else {
            out.append(c);
            ++i;
        }
    }
    return out;
}

// The converter writes a character beyond the Basic Multilingual Plane as
// the two references of its UTF-16 halves, which an HTML reader takes for
// two broken characters; they are joined into one reference.
QString withJoinedSurrogateReferences(QString html) {
    static const QRegularExpression pair(QStringLiteral("&#(5[5-6][0-9]{3});&#(5[6-7][0-9]{3});"));
    QString joined;
    qsizetype last = 0;
    for (auto it = pair.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const uint high = match.captured(1).toUInt();
        const uint low = match.captured(2).toUInt();
        if (!QChar::isHighSurrogate(high) || !QChar::isLowSurrogate(low)) {
            continue;
        }
        joined += QStringView(html).mid(last, match.capturedStart() - last);
        joined += QStringLiteral("&#%1;").arg(QChar::surrogateToUcs4(char16_t(high), char16_t(low)));
        last = match.capturedEnd();
    }
    if (last == 0) {
        return html;
    }
    joined += QStringView(html).mid(last);
    return joined;
}

}  // namespace

QString plainTextOfHtml(const QString& html) {
    QTextDocument document;
    document.setHtml(html);
    QString text = document.toPlainText();
    // A picture stands in the document as an object mark, which no reader sees.
    text.remove(QChar(QChar::ObjectReplacementCharacter));
    return text;
}

std::optional<QString> plainTextOfRtf(const QByteArray& rtf) {
    const QString converter = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
    if (converter.isEmpty()) {
        return std::nullopt;
    }
    ProcessOptions options;
    options.timeout = kConversionLimit;
    // Its complaints about unknown control words are no concern of the user's.
    options.captureErrors = true;
    const QByteArray input = withOneFallbackPerUnicodeCharacter(rtf);
    const auto result = runProcess(converter.toStdString(), {"--html"},
                                   std::string_view(input.constData(), std::size_t(input.size())), options);
    if (!result || result->end != ProcessEnd::Exited || result->status != 0) {
        return std::nullopt;
    }
    QString html = withJoinedSurrogateReferences(QString::fromUtf8(result->output));
    // The line break after the body would read as a space at the text's end.
    static const QRegularExpression afterBody(QStringLiteral("</body>\\s*</html>\\s*$"));
    html.replace(afterBody, QStringLiteral("</body></html>"));
    QString text = plainTextOfHtml(html);
    // The converter writes every paragraph's end mark as a line break, the
    // last one too, where HTML paragraphs end without one.
    if (text.endsWith(u'\n')) {
        text.chop(1);
    }
    return text;
}

}  // namespace platform
