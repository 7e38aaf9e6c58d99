#pragma once

#include <QStyleOptionViewItem>

class QPainter;

namespace platform {

// Draws one row of an item view as the platform's style draws it (the
// background, the alternating colour, the selection and the focus) but
// without its text, for delegates that draw the text themselves. `option` is
// the row's option as the delegate initialised it. Main thread only.
void drawItemViewRowWithoutText(QPainter& painter, QStyleOptionViewItem option);

}  // namespace platform
