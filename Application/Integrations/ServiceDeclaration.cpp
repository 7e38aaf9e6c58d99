/*
 * Parses one filter declaration file, in a desktop-entry-like format, into a ServiceDeclaration or
 * a sentence saying why the file is malformed. readServiceDeclaration first checks that the bytes
 * are UTF-8 and collects the keys of the one accepted group into a map. Only then does it
 * interpret the known keys through the small value parsers, turning any value they reject into a
 * problem. serviceNameOfTitle stands apart from the reading and derives the run name from a title.
 */
#include "Application/Integrations/ServiceDeclaration.h"

#include <QRegularExpression>
#include <cmath>
#include <map>

namespace scrivloom {

namespace {

// Compared with the whole trimmed line, so the header must match exactly, including case.
const QString kGroup = QStringLiteral("[Desktop Entry]");

// The items of a desktop-entry list value; an empty value is an empty list.
std::optional<QStringList> listItems(const QString& value) {
    QStringList items;
    QString item;
    // pending records whether characters follow the last ';'. So "a;b" gives two items, "a;" gives
    // only "a", and "a;;b" keeps an empty middle item. A backslash at the very end, or one before
    // an unlisted character, makes the whole value unreadable.
    bool pending = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == u';') {
            items.push_back(std::exchange(item, {}));
            pending = false;
            continue;
        }
        pending = true;
        if (c != u'\\') {
            item += c;
            continue;
        }
        if (++i == value.size()) {
            return std::nullopt;
        }
        switch (value[i].unicode()) {
            case u';':
            case u'\\':
                item += value[i];
                break;
            case u's':
                item += u' ';
                break;
            case u'n':
                item += u'\n';
                break;
            case u't':
                item += u'\t';
                break;
            case u'r':
                item += u'\r';
                break;
            default:
                return std::nullopt;
        }
    }
    if (pending) {
        items.push_back(item);
    }
    return items;
}

std::optional<bool> booleanValue(const QString& value) {
    if (value == u"true") {
        return true;
    }
    if (value == u"false") {
        return false;
    }
    return std::nullopt;
}

// Seconds as a positive decimal number, at most a day.
std::optional<std::chrono::milliseconds> timeLimitValue(const QString& value) {
    bool ok = false;
    const double seconds = value.toDouble(&ok);
    if (!ok || !std::isfinite(seconds) || seconds <= 0 || seconds > 86'400) {
        return std::nullopt;
    }
    // Example: "0.0004" passes the checks, but 0.4 ms rounds to 0, so the max lifts it to 1 ms.
    // "30" gives 30000 ms, and exactly 86400 is still accepted.
    return std::chrono::milliseconds(std::max<long long>(1, std::llround(seconds * 1000)));
}

DeclarationReading problem(QString text) {
    return {std::nullopt, std::move(text)};
}

}  // namespace

DeclarationReading readServiceDeclaration(const QByteArray& contents) {
    const auto decoded = QString::fromUtf8(contents);
    // Invalid bytes decode to replacement characters, so re-encoding differs from the input
    // whenever the file was not valid UTF-8.
    if (decoded.toUtf8() != contents) {
        return problem(QStringLiteral("it is not UTF-8 text"));
    }
    std::map<QString, QString> keys;
    bool inGroup = false;
    bool sawGroup = false;
    bool sawAnyGroup = false;
    int lineNumber = 0;
    // Trimming each line also drops a '\r' before the '\n'. lineNumber counts blank and comment
    // lines too, so messages name the real line.
    for (const QString& rawLine : decoded.split(u'\n')) {
        ++lineNumber;
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        if (line.startsWith(u'[')) {
            if (!line.endsWith(u']')) {
                return problem(QStringLiteral("line %1 is not a group header").arg(lineNumber));
            }
            // Any other group switches inGroup off, so its keys are skipped; a second [Desktop
            // Entry] is rejected rather than merged.
            inGroup = line == kGroup;
            sawAnyGroup = true;
            if (inGroup && sawGroup) {
                return problem(QStringLiteral("the group %1 appears twice").arg(kGroup));
            }
            sawGroup = sawGroup || inGroup;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0) {
            return problem(QStringLiteral("line %1 is not a key=value line").arg(lineNumber));
        }
        if (!sawAnyGroup) {
            return problem(QStringLiteral("line %1 comes before the group %2").arg(lineNumber).arg(kGroup));
        }
        if (!inGroup) {
            continue;
        }
        const QString key = line.left(equals).trimmed();
        // emplace keeps the first value and returns false on a repeat, which makes a duplicate key
        // a problem.
        if (!keys.emplace(key, line.mid(equals + 1).trimmed()).second) {
            return problem(QStringLiteral("the key %1 appears twice").arg(key));
        }
    }
    if (!sawGroup) {
        return problem(QStringLiteral("it has no %1 group").arg(kGroup));
    }
    const auto value = [&keys](const char* key) -> std::optional<QString> {
        const auto found = keys.find(QString::fromLatin1(key));
        return found == keys.end() ? std::nullopt : std::optional(found->second);
    };

    ServiceDeclaration declaration;
    // Starts as false, so a file without this key is well formed but not kept.
    std::optional<bool> acceptsPlainText = false;
    if (const auto accepts = value("X-Scrivloom-AcceptsPlainText")) {
        acceptsPlainText = booleanValue(*accepts);
        if (!acceptsPlainText) {
            return problem(QStringLiteral("X-Scrivloom-AcceptsPlainText is neither true nor false"));
        }
    }
    if (const auto arguments = value("X-Scrivloom-Arguments")) {
        const auto items = listItems(*arguments);
        if (!items) {
            return problem(QStringLiteral("X-Scrivloom-Arguments holds an unknown escape"));
        }
        declaration.arguments = *items;
    }
    if (const auto limit = value("X-Scrivloom-TimeLimit")) {
        const auto parsed = timeLimitValue(*limit);
        if (!parsed) {
            return problem(QStringLiteral("X-Scrivloom-TimeLimit is not a number of seconds"));
        }
        declaration.timeLimit = *parsed;
    }
    declaration.title = value("X-Scrivloom-MenuTitle").value_or(QString());
    declaration.program = value("X-Scrivloom-Program").value_or(QString());
    if (const auto type = value("X-Scrivloom-ReturnType"); type && !type->isEmpty()) {
        declaration.returnType = *type;
    }
    if (const auto icon = value("Icon"); icon && !icon->isEmpty()) {
        declaration.image = *icon;
    }
    // The application's own filters are not offered to itself.
    if (!*acceptsPlainText || declaration.title.isEmpty() || declaration.program.isEmpty() ||
        declaration.title.contains(QStringLiteral("Scrivloom"))) {
        // A well-formed file that is not kept gives no declaration and an empty problem, unlike a
        // malformed one.
        return {};
    }
    return {std::move(declaration), {}};
}

QString serviceNameOfTitle(const QString& title) {
    // The lazy part must still reach the string's end, so the match runs from the first white
    // space before a "(" to the final ")".
    static const QRegularExpression lastParenthesisedPart(QStringLiteral(R"(\s+\(.*?\)$)"));
    return QString(title).replace(lastParenthesisedPart, QString());
}

}  // namespace scrivloom
