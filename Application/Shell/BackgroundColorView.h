#pragma once

#include "Application/Shell/NamedColorView.h"

namespace scrivloom {

// A view filled with its colour.
class BackgroundColorView : public NamedColorView {
    Q_OBJECT

public:
    using NamedColorView::NamedColorView;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace scrivloom
