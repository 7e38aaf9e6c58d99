#pragma once

#include <QStringView>
#include <cstdio>
#include <ostream>
#include <string>

namespace textescaping {

// `text` with only letters, digits and a few plain punctuation marks kept and
// every other code unit written as U+XXXX, so table cases print as readable,
// stable test names.
inline std::string escaped(QStringView text) {
    std::string out;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        const bool plain = (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') ||
                           (unit >= u'0' && unit <= u'9') || unit == u'.' || unit == u',' || unit == u'-' ||
                           unit == u'_' || unit == u':';
        if (plain) {
            out += char(unit);
        } else {
            char code[8];
            std::snprintf(code, sizeof code, "U+%04X", unsigned(unit));
            out += code;
        }
    }
    return out.empty() ? std::string("empty") : out;
}

inline std::string escaped(const char16_t* text) {
    return escaped(QStringView(text));
}

inline std::string escaped(const char* text) {
    return escaped(QString::fromUtf8(text));
}

}  // namespace textescaping
