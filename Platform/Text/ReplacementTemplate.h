#pragma once

#include <QString>
#include <QStringView>
#include <cstddef>
#include <functional>
#include <vector>

#include "Platform/Text/RegularExpression.h"

namespace platform {

// A replacement template parsed once and expanded for each match: "$n" is
// capture group n, taking as many digits as still name a group; "${name}" a
// named group; "\x" the character x. A reference to a group that does not
// exist expands to nothing, and a "$" followed by neither digits nor "{name}"
// is kept literally, so any template expands without failing.
class ReplacementTemplate {
public:
    // `groupNamed` answers the number of a named group, or -1.
    ReplacementTemplate(QStringView text, std::size_t groupCount,
                        const std::function<int(QStringView name)>& groupNamed);

    // Appends the expansion for `match` (found in `subject`) to `output`.
    void appendExpansion(QString& output, QStringView subject, const RegexMatch& match) const;

private:
    struct Piece {
        QString literal;
        int group = -1;  // -1: the piece is `literal`
    };
    std::vector<Piece> pieces_;
    void appendLiteral(QStringView text);
};

}  // namespace platform
