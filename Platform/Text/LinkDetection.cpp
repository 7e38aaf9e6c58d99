#include <QChar>
#include <QString>
#include <unordered_set>

#include "Platform/Text/CharacterSet.h"
#include "Platform/Text/DataDetector.h"

namespace platform {

// Generic and widely used country domains. Country codes that are also common
// file extensions ("md", "cc", "sh", "py", "pl", "rs") are left out on purpose:
// "readme.md" in a text is a file name far more often than a host.
const std::vector<std::string> kKnownTopLevelDomains = {
    "com",   "org",  "net",    "edu",    "gov",  "mil",     "int",   "info", "biz",   "name",  "pro",
    "aero",  "coop", "museum", "mobi",   "app",  "dev",     "io",    "ai",   "co",    "me",    "tv",
    "us",    "uk",   "ca",     "de",     "fr",   "es",      "it",    "nl",   "be",    "ch",    "at",
    "se",    "no",   "dk",     "fi",     "cz",   "ru",      "ua",    "jp",   "cn",    "kr",    "in",
    "au",    "nz",   "br",     "mx",     "ar",   "za",      "ie",    "pt",   "gr",    "tr",    "il",
    "eu",    "asia", "xyz",    "online", "site", "tech",    "store", "blog", "cloud", "shop",  "news",
    "email", "tk",   "lu",     "is",     "hu",   "ro",      "bg",    "sk",   "si",    "hr",    "lt",
    "lv",    "ee",   "sg",     "hk",     "tw",   "id",      "my",    "ph",   "th",    "vn",    "cl",
    "pe",    "ve",   "gg",     "ly",     "fm",   "website", "space", "live", "media", "world", "today",
};

namespace {

// One decoded scalar and the number of UTF-16 units (1 or 2) it takes, so loops can step past it.
struct Scalar {
    char32_t value;
    qsizetype width;
};

Scalar scalarAt(QStringView text, qsizetype index) {
    const QChar unit = text[index];
    // Only a high surrogate followed by a low one is paired; a lone surrogate is returned as its
    // own unit with width 1.
    if (unit.isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate()) {
        return {QChar::surrogateToUcs4(unit, text[index + 1]), 2};
    }
    return {unit.unicode(), 1};
}

// The scalar that ends just before `index` (0 at the start of the text).
char32_t scalarBefore(QStringView text, qsizetype index) {
    if (index == 0) {
        return 0;
    }
    const QChar unit = text[index - 1];
    // Mirrors scalarAt backwards: a low surrogate pairs only with a high surrogate right before
    // it.
    if (unit.isLowSurrogate() && index >= 2 && text[index - 2].isHighSurrogate()) {
        return QChar::surrogateToUcs4(text[index - 2], unit);
    }
    return unit.unicode();
}

bool isAsciiLetter(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isAsciiDigit(char32_t c) {
    return c >= '0' && c <= '9';
}

bool isWordScalar(char32_t c) {
    // ASCII is decided without the set lookup; other scalars count when the alphanumerics set
    // holds them, so words in other scripts can also start links.
    if (c < 0x80) {
        return isAsciiLetter(c) || isAsciiDigit(c);
    }
    return CharacterSet::alphanumerics().contains(c);
}

bool isLabelScalar(char32_t c) {
    return c == '-' || isWordScalar(c);
}

bool isLocalPartScalar(char32_t c) {
    return isWordScalar(c) || c == '.' || c == '_' || c == '%' || c == '+' || c == '-';
}

// ASCII only, and schemeLinkEnd tests it per unit, so a scheme never holds a surrogate.
bool isSchemeScalar(char32_t c) {
    return isAsciiLetter(c) || isAsciiDigit(c) || c == '+' || c == '.' || c == '-';
}

// A character before a word that makes the word part of something else (a
// path, a parameter, an address) rather than the start of a link.
bool gluesToWord(char32_t c) {
    switch (c) {
        case '-':
        case '_':
        case '.':
        case '@':
        case '/':
        case '%':
        case '+':
        case '&':
        case '=':
        case '~':
        case '#':
        case '\\':
            return true;
        // A word scalar before also glues, so links start only at the first scalar of a word,
        // never in its middle.
        default:
            return isWordScalar(c);
    }
}

bool endsLinkBody(char32_t c) {
    // Only spacing, control characters, quotes and angle brackets end a body; brackets and
    // trailing punctuation stay in, and trimmedLinkEnd decides about them.
    switch (c) {
        case '<':
        case '>':
        case '"':
        case '`':
        case 0x00AB:
        case 0x00BB:
        case 0x2018:
        case 0x2019:
        case 0x201C:
        case 0x201D:
            return true;
        default:
            return CharacterSet::whitespacesAndNewlines().contains(c) ||
                   CharacterSet::controlCharacters().contains(c);
    }
}

qsizetype linkBodyEnd(QStringView text, qsizetype from) {
    qsizetype index = from;
    while (index < text.size()) {
        const Scalar s = scalarAt(text, index);
        if (endsLinkBody(s.value)) {
            break;
        }
        index += s.width;
    }
    return index;
}

// Leaves out trailing punctuation and closing brackets without an opening
// partner inside [start, end).
qsizetype trimmedLinkEnd(QStringView text, qsizetype start, qsizetype end) {
    // Indexes 0, 1 and 2 count round, square and curly brackets over the whole range before any
    // trimming.
    int open[3] = {0, 0, 0};
    int close[3] = {0, 0, 0};
    const auto bracket = [](QChar c, bool opening) {
        const char16_t u = c.unicode();
        if (opening) {
            return u == '(' ? 0 : u == '[' ? 1 : u == '{' ? 2 : -1;
        }
        return u == ')' ? 0 : u == ']' ? 1 : u == '}' ? 2 : -1;
    };
    for (qsizetype i = start; i < end; ++i) {
        if (const int b = bracket(text[i], true); b >= 0) {
            ++open[b];
        } else if (const int c = bracket(text[i], false); c >= 0) {
            ++close[c];
        }
    }
    while (end > start) {
        const char16_t last = text[end - 1].unicode();
        if (last == '.' || last == ',' || last == ':' || last == ';' || last == '!' || last == '?' ||
            last == '\'' || last == '*') {
            --end;
            continue;
        }
        if (const int c = bracket(text[end - 1], false); c >= 0 && close[c] > open[c]) {
            --close[c];
            --end;
            continue;
        }
        break;
    }
    return end;
}

// end is just past the last accepted label; firstLabelEnd and lastLabelStart let callers test the
// first label (www) and the last one (top-level domain).
struct Host {
    qsizetype end = 0;
    int labels = 0;
    qsizetype firstLabelEnd = 0;
    qsizetype lastLabelStart = 0;
};

// Reads dot-separated labels from `from`; a label neither starts nor ends with "-".
Host readHost(QStringView text, qsizetype from) {
    Host host;
    qsizetype index = from;
    while (index < text.size()) {
        const qsizetype labelStart = index;
        char32_t last = 0;
        while (index < text.size()) {
            const Scalar s = scalarAt(text, index);
            if (!isLabelScalar(s.value)) {
                break;
            }
            last = s.value;
            index += s.width;
        }
        // A rejected label leaves the host at the labels before it: in "a.b-.c" the host is "a"
        // with one label, because "b-" ends with "-".
        if (index == labelStart || text[labelStart] == u'-' || last == '-') {
            index = labelStart;
            break;
        }
        ++host.labels;
        host.end = index;
        host.lastLabelStart = labelStart;
        if (host.labels == 1) {
            host.firstLabelEnd = index;
        }
        // A dot counts only when a label scalar follows it, so the dot ending "example.com." at
        // the end of a sentence is left out.
        if (index + 1 < text.size() && text[index] == u'.' &&
            isLabelScalar(scalarAt(text, index + 1).value)) {
            ++index;
            continue;
        }
        break;
    }
    return host;
}

bool isKnownTopLevelDomain(QStringView label) {
    // Never destroyed: a search may still run on a background thread while
    // the process exits.
    static const auto* const known =
        new std::unordered_set<std::string>(kKnownTopLevelDomains.begin(), kKnownTopLevelDomains.end());
    std::string lower;
    for (const QChar c : label) {
        const char16_t u = c.unicode();
        if (!isAsciiLetter(u)) {
            return false;
        }
        // Only ASCII letters reach this line, so setting bit 0x20 lowercases them: "COM" becomes
        // "com".
        lower.push_back(static_cast<char>(u | 0x20));
    }
    return known->contains(lower);
}

bool isLettersOnly(QStringView label) {
    for (qsizetype index = 0; index < label.size();) {
        const Scalar s = scalarAt(label, index);
        // An empty label passes here; emailEnd checks the length before it calls this.
        if (!isAsciiLetter(s.value) && !(s.value >= 0x80 && CharacterSet::letters().contains(s.value))) {
            return false;
        }
        index += s.width;
    }
    return true;
}

// Only `text` is folded, so `lowercase` must already be lowercase ASCII; a length mismatch in
// units fails at once.
bool equalsIgnoringAsciiCase(QStringView text, QStringView lowercase) {
    if (text.size() != lowercase.size()) {
        return false;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t u = text[i].unicode();
        if (u >= 'A' && u <= 'Z') {
            u |= 0x20;
        }
        if (u != lowercase[i].unicode()) {
            return false;
        }
    }
    return true;
}

// The end of an e-mail address whose "@" stands at `at`, or 0 when the host
// after it is not one.
qsizetype emailEnd(QStringView text, qsizetype localStart, qsizetype at) {
    // An empty local part, or one that starts or ends with ".", gives no address.
    if (at == localStart || text[localStart] == u'.' || text[at - 1] == u'.') {
        return 0;
    }
    const Host host = readHost(text, at + 1);
    if (host.labels < 2) {
        return 0;
    }
    const QStringView last = text.sliced(host.lastLabelStart, host.end - host.lastLabelStart);
    if (last.size() < 2 || !isLettersOnly(last)) {
        return 0;
    }
    return host.end;
}

// Holds the text view and the matches found so far; scan moves the matches out, so each scanner is
// scanned once.
class LinkScanner {
public:
    explicit LinkScanner(QStringView text) : text_(text) {}

    std::vector<DataMatch> scan() {
        qsizetype index = 0;
        while (index < text_.size()) {
            const Scalar s = scalarAt(text_, index);
            // Skips every scalar that cannot start a link: in "foo/bar.com" nothing starts at
            // "bar", because "/" glues it to the path.
            if (!isWordScalar(s.value) || gluesToWord(scalarBefore(text_, index))) {
                index += s.width;
                continue;
            }
            index = scanWordAt(index);
        }
        return std::move(found_);
    }

private:
    // Tries every link form at a word start; answers where scanning goes on.
    qsizetype scanWordAt(qsizetype start) {
        if (const qsizetype end = schemeLinkEnd(start); end > start) {
            record(start, end, text_.sliced(start, end - start).toString());
            return end;
        }
        qsizetype atomEnd = start;
        while (atomEnd < text_.size()) {
            const Scalar s = scalarAt(text_, atomEnd);
            if (!isLocalPartScalar(s.value)) {
                break;
            }
            atomEnd += s.width;
        }
        if (atomEnd < text_.size() && text_[atomEnd] == u'@') {
            if (const qsizetype end = emailEnd(text_, start, atomEnd); end > 0) {
                record(start, end, QStringLiteral("mailto:") + text_.sliced(start, end - start).toString());
                return end;
            }
            // No address here: after the skip, the host that follows is preceded by "@", which
            // glues, so it is not read as a bare host either.
            return atomEnd + 1;
        }
        if (const qsizetype end = hostLinkEnd(start); end > start) {
            record(start, end, QStringLiteral("http://") + text_.sliced(start, end - start).toString());
            return end;
        }
        // Resumes after the local-part run, so its units are not visited again.
        return atomEnd > start ? atomEnd : start + 1;
    }

    qsizetype schemeLinkEnd(qsizetype start) const {
        if (!isAsciiLetter(text_[start].unicode())) {
            return 0;
        }
        qsizetype schemeEnd = start;
        while (schemeEnd < text_.size() && isSchemeScalar(text_[schemeEnd].unicode())) {
            ++schemeEnd;
        }
        // A "mailto:" prefix in any case needs a local part and an "@" right after the colon; the
        // recorded URL is then the text as written.
        if (schemeEnd < text_.size() && text_[schemeEnd] == u':' &&
            equalsIgnoringAsciiCase(text_.sliced(start, schemeEnd - start), u"mailto")) {
            qsizetype localEnd = schemeEnd + 1;
            while (localEnd < text_.size() && isLocalPartScalar(scalarAt(text_, localEnd).value)) {
                localEnd += scalarAt(text_, localEnd).width;
            }
            if (localEnd < text_.size() && text_[localEnd] == u'@') {
                return emailEnd(text_, schemeEnd + 1, localEnd);
            }
            return 0;
        }
        if (!text_.sliced(schemeEnd).startsWith(u"://")) {
            return 0;
        }
        const qsizetype bodyStart = schemeEnd + 3;
        const qsizetype end = trimmedLinkEnd(text_, start, linkBodyEnd(text_, bodyStart));
        return end > bodyStart ? end : 0;
    }

    qsizetype hostLinkEnd(qsizetype start) const {
        const Host host = readHost(text_, start);
        if (host.labels < 2) {
            return 0;
        }
        // A bare host needs two labels and either a first label "www" or a known last label:
        // "readme.md" fails because "md" is not in the list.
        const bool www = equalsIgnoringAsciiCase(text_.sliced(start, host.firstLabelEnd - start), u"www");
        if (!www &&
            !isKnownTopLevelDomain(text_.sliced(host.lastLabelStart, host.end - host.lastLabelStart))) {
            return 0;
        }
        qsizetype end = host.end;
        if (end < text_.size()) {
            const char32_t next = scalarAt(text_, end).value;
            // A host directly followed by "_", "@" or a label scalar is part of a longer token,
            // such as "example.com_x", and gives no link.
            if (next == '_' || next == '@' || isLabelScalar(next)) {
                return 0;
            }
        }
        if (end + 1 < text_.size() && text_[end] == u':' && isAsciiDigit(text_[end + 1].unicode())) {
            qsizetype portEnd = end + 1;
            while (portEnd < text_.size() && portEnd - end <= 5 && isAsciiDigit(text_[portEnd].unicode())) {
                ++portEnd;
            }
            // The port is kept only when no word scalar follows it: "example.com:8080/x" takes it,
            // while "example.com:123456" reads five digits, meets "6" and keeps just the host.
            if (portEnd == text_.size() || !isWordScalar(scalarAt(text_, portEnd).value)) {
                end = portEnd;
            }
        }
        // A path, query or fragment extends the link to the end of the body, trimmed as for scheme
        // links.
        if (end < text_.size() && (text_[end] == u'/' || text_[end] == u'?' || text_[end] == u'#')) {
            end = trimmedLinkEnd(text_, start, linkBodyEnd(text_, end));
        }
        // However the trimming goes, the link never ends before its host.
        return std::max(end, host.end);
    }

    void record(qsizetype start, qsizetype end, QString url) {
        // A match stores the start and length of the link text; for bare e-mails and hosts, url is
        // the prefixed form.
        found_.push_back({DataType::Link, {start, end - start}, std::move(url)});
    }

    QStringView text_;
    std::vector<DataMatch> found_;
};

}  // namespace

// A fresh scanner each call; the result is empty when the text holds no link.
std::vector<DataMatch> detectLinks(QStringView text) {
    return LinkScanner(text).scan();
}

}  // namespace platform
