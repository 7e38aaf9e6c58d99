#pragma once

#include "Damask/Composable.h"

namespace damask {

// A tab whose stop is computed from the text before it in its paragraph: the
// stop lies `amount` points after that text. A head-indent tab also makes the
// paragraph's wrapped lines start there.
class Tab : public Composable {
public:
    enum class Kind { spacer, headIndent };

    static Tab spacer(double amount) { return Tab(Kind::spacer, amount); }
    static Tab headIndent(double amount) { return Tab(Kind::headIndent, amount); }

    Kind kind() const { return kind_; }
    double amount() const { return amount_; }

    using Composable::append;
    // Appends a tab character with the base style's attributes and sets the
    // paragraph's stop for it; `isLastElement` plays no part.
    void append(platform::AttributedString& target, const StringStyle& baseStyle,
                bool isLastElement) const override;

    bool operator==(const Tab&) const = default;

private:
    Tab(Kind kind, double amount) : kind_(kind), amount_(amount) {}

    Kind kind_;
    double amount_;
};

}  // namespace damask
