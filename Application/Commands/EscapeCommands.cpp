#include "Application/Commands/EscapeCommands.h"

#include "Application/Commands/Completing.h"

namespace scrivloom {

QString escapingString(const QString& text) {
    QString escaped = text;
    // Backslashes first, so the ones added for the quotes are not doubled.
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'"', QStringLiteral("\\\""));
    escaped.replace(u'\'', QStringLiteral("\\'"));
    return escaped;
}

QString strippingSlashes(const QString& text) {
    QString stripped;
    stripped.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\\') {
            stripped += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == u'\\') {
            stripped += u'\\';
            ++i;
        }
    }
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
