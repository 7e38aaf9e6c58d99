#pragma once

#include "Application/Shell/NamedColorView.h"

namespace scrivloom {

// A view with a one-point outline around its bounds in its colour. Despite
// the names of the colour properties, only the outline is coloured: the
// inside is left as it is.
class OutlineColorView : public NamedColorView {
    Q_OBJECT

public:
    static constexpr int kBorderWidth = 1;

    using NamedColorView::NamedColorView;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace scrivloom
