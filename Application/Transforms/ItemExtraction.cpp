#include "Application/Transforms/ItemExtraction.h"

#include <QStringList>
#include <QUrl>
#include <algorithm>
#include <optional>
#include <vector>

#include "Platform/Foundation/ConcurrentPerform.h"
#include "Platform/Text/PartBounds.h"
#include "Platform/Text/RegularExpression.h"
#include "Platform/Text/UninitializedText.h"

namespace scrivloom {

namespace {

const char16_t kEmailPattern[] =
    uR"RE((?:[a-z0-9!#$%&'*+/=?^_`{|}~-]+(?:\.[a-z0-9!#$%&'*+/=?^_`{|}~-]+)*|"(?:[\x01-\x08\x0b\x0c\x0e-\x1f\x21\x23-\x5b\x5d-\x7f]|\\[\x01-\x09\x0b\x0c\x0e-\x7f])*")@(?:(?:[a-z0-9](?:[a-z0-9-]*[a-z0-9])?\.)+[a-z0-9](?:[a-z0-9-]*[a-z0-9])?|\[(?:(?:(2(5[0-5]|[0-4][0-9])|1[0-9][0-9]|[1-9]?[0-9]))\.){3}(?:(2(5[0-5]|[0-4][0-9])|1[0-9][0-9]|[1-9]?[0-9])|[a-z0-9-]*[a-z0-9]:(?:[\x01-\x08\x0b\x0c\x0e-\x1f\x21-\x5a\x53-\x7f]|\\[\x01-\x09\x0b\x0c\x0e-\x7f])+)\]))RE";

QString joinedItems(const QString& text, const std::vector<platform::DataMatch>& matches) {
    QStringList items;
    items.reserve(static_cast<qsizetype>(matches.size()));
    for (const auto& match : matches) {
        items << text.sliced(match.range.location, match.range.length);
    }
    return items.join(u'\n');
}

// A part of a long text searched for addresses, or for links, on one thread.
constexpr std::size_t kEmailSearchPartUnits = std::size_t(1) << 18;
constexpr std::size_t kLinkSearchPartUnits = std::size_t(1) << 18;

bool endsAddressLine(QChar unit) {
    return unit == u'\n' || unit == u'\r';
}

bool endsWord(QChar unit) {
    return unit == u' ' || unit == u'\t';
}

// Calls `searched` on each word of `line` (cut at spaces and tabs) that holds
// an "@", in order; false as soon as one answers false.
template <typename Search>
bool wordsSearched(QStringView line, const Search& searched) {
    for (qsizetype start = 0; start < line.size();) {
        qsizetype end = start;
        while (end < line.size() && !endsWord(line[end])) {
            ++end;
        }
        const QStringView word = line.sliced(start, end - start);
        if (word.contains(u'@') && !searched(word)) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

// The addresses in `lines`, line by line, or nothing when a search was cut
// short. No match holds a line break (no class of the pattern takes one) and
// every match holds an "@", so each line is searched on its own and a line
// without "@" not at all: a long run of address characters costs the engine
// time for every place it could start, and searched whole it would use up the
// search's step limit before the addresses after it.
std::optional<QStringList> addressesInLines(const platform::RegularExpression& pattern, QStringView lines,
                                            EmailLineSearch search) {
    QStringList addresses;
    const auto searched = [&](QStringView piece) {
        return pattern.enumerateMatches(piece, [&](const platform::RegexMatch& match) {
            addresses << piece.sliced(match.range().location, match.range().length).toString();
            return true;
        });
    };
    for (qsizetype start = 0; start < lines.size();) {
        qsizetype end = start;
        while (end < lines.size() && !endsAddressLine(lines[end])) {
            ++end;
        }
        const QStringView line = lines.sliced(start, end - start);
        if (line.contains(u'@')) {
            // A search cut short would drop the addresses after that point.
            if (!(search == EmailLineSearch::InWords && !line.contains(u'\\') ? wordsSearched(line, searched)
                                                                              : searched(line))) {
                return std::nullopt;
            }
        }
        start = end + 1;
    }
    return addresses;
}

// Up to `parts` - 1 offsets of line breaks, as addressesInLines ends its
// lines, that cut `text` into parts of about equal length, in increasing
// order; fewer where the text runs out of breaks.
std::vector<qsizetype> lineSearchCuts(QStringView text, std::size_t parts) {
    std::vector<qsizetype> cuts;
    qsizetype from = 0;
    for (std::size_t k = 1; k < parts; ++k) {
        qsizetype at = std::max(from, qsizetype(std::size_t(text.size()) * k / parts));
        while (at < text.size() && !endsAddressLine(text[at])) {
            ++at;
        }
        if (at >= text.size()) {
            break;
        }
        cuts.push_back(at);
        from = at + 1;
    }
    return cuts;
}

}  // namespace

QString keepingDetectedItems(const QString& text, platform::DataType type, const std::string& phoneRegion) {
    const platform::DataDetector detector(static_cast<unsigned>(type), phoneRegion);
    return joinedItems(text, detector.matches(text));
}

std::optional<QString> keepingEmailAddresses(const QString& text) {
    return keepingEmailAddresses(text, EmailLineSearch::InWords);
}

std::optional<QString> keepingEmailAddresses(const QString& text, EmailLineSearch search) {
    const auto pattern = platform::RegularExpression::make(QString::fromUtf16(kEmailPattern),
                                                           platform::RegularExpression::CaseInsensitive);
    if (!pattern) {
        return std::nullopt;
    }
    // Lines are searched on their own, so a long text is searched in parts
    // cut at line breaks, on several threads, each part's addresses kept in
    // the order of its lines.
    const std::vector<qsizetype> cuts = lineSearchCuts(
        text, platform::Dispatch::concurrentParts(std::size_t(text.size()), kEmailSearchPartUnits));
    std::vector<std::optional<QStringList>> found(cuts.size() + 1);
    platform::Dispatch::concurrentPerform(found.size(), [&](std::size_t i) {
        const qsizetype start = i == 0 ? 0 : cuts[i - 1] + 1;
        const qsizetype end = i == cuts.size() ? text.size() : cuts[i];
        found[i] = addressesInLines(*pattern, QStringView(text).sliced(start, end - start), search);
    });
    QStringList addresses;
    for (auto& part : found) {
        if (!part) {
            return std::nullopt;
        }
        addresses << std::move(*part);
    }
    return addresses.join(u'\n');
}

QString keepingURLs(const QString& text) {
    return keepingURLs(text,
                       platform::Dispatch::concurrentParts(std::size_t(text.size()), kLinkSearchPartUnits));
}

QString keepingURLs(const QString& text, std::size_t parts) {
    // No link holds a line break, and a line break ends or bounds every form
    // of link as the start and the end of a text do, so a long text is
    // searched in parts cut after line feeds, on several threads, each part's
    // links kept in order.
    const std::vector<qsizetype> bounds = platform::partBoundsAfterLineFeeds(text, parts);
    std::vector<QStringList> found(bounds.size() - 1);
    platform::Dispatch::concurrentPerform(found.size(), [&](std::size_t i) {
        const QStringView part = QStringView(text).sliced(bounds[i], bounds[i + 1] - bounds[i]);
        for (const auto& match : platform::detectLinks(part)) {
            QString written = part.sliced(match.range.location, match.range.length).toString();
            if (QUrl(written, QUrl::StrictMode).isValid()) {
                found[i] << std::move(written);
            }
        }
    });
    QStringList urls;
    for (QStringList& part : found) {
        urls << std::move(part);
    }
    return urls.join(u'\n');
}

QString convertingURLsToMarkdownLinks(const QString& text) {
    // Detected ranges never overlap, so building the result front to back
    // equals replacing each range from the end backwards, without moving the
    // rest of the text for every link.
    QString converted = platform::reservedText(text.size());
    qsizetype copied = 0;
    for (const auto& link : platform::detectLinks(text)) {
        converted += QStringView(text).sliced(copied, link.range.location - copied);
        converted += QStringLiteral("[](");
        converted += QStringView(text).sliced(link.range.location, link.range.length);
        converted += u')';
        copied = link.range.end();
    }
    converted += QStringView(text).sliced(copied);
    return converted;
}

}  // namespace scrivloom
