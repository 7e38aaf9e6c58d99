#include "Application/Commands/EscapeCommands.h"

#include "Application/Commands/Completing.h"

namespace scrivloom {

QString escapingString(const QString& text) {
    // One pass: each backslash, double quote and apostrophe gets a backslash
    // before it. Doubling backslashes first and then escaping the quotes, as
    // three replacements, gives the same text, since the backslashes added
    // for the quotes are never doubled.
    QString escaped;
    escaped.reserve(text.size() + text.size() / 8);
    qsizetype copied = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text[i];
        if (unit == u'\\' || unit == u'"' || unit == u'\'') {
            escaped.append(QStringView(text).sliced(copied, i - copied));
            escaped.append(u'\\');
            copied = i;
        }
    }
    escaped.append(QStringView(text).sliced(copied));
    return escaped;
}

QString strippingSlashes(const QString& text) {
    QString stripped;
    stripped.reserve(text.size());
    qsizetype copied = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\') {
            stripped.append(QStringView(text).sliced(copied, i - copied));
            // An escaped backslash stays as the second of the pair; a lone
            // backslash goes.
            const bool escapedBackslash = i + 1 < text.size() && text[i + 1] == u'\\';
            copied = escapedBackslash ? ++i : i + 1;
        }
    }
    stripped.append(QStringView(text).sliced(copied));
    return stripped;
}

QString ZEscapeString::name() const {
    return QStringLiteral("Escape String");
}

void ZEscapeString::run(Completion completion) {
    willRun();
    complete(completion, escapingString(text), true);
}

QString ZStripSlashes::name() const {
    return QStringLiteral("Strip Slashes");
}

void ZStripSlashes::run(Completion completion) {
    willRun();
    complete(completion, strippingSlashes(text), true);
}

}  // namespace scrivloom
