#pragma once

#include <QString>
#include <algorithm>

namespace textdifference {

// Where two results first differ, or -1 when they are the same: a whole
// long text in a failure report would say nothing more.
inline qsizetype firstDifference(const QString& actual, const QString& expected) {
    const auto [a, e] = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    return a == actual.end() && e == expected.end() ? -1 : qsizetype(a - actual.begin());
}

}  // namespace textdifference
