#pragma once

#include <QString>
#include <QStringView>
#include <vector>

namespace platform {

// Lines as views into the text they come from, for line commands that only
// reorder or select lines and so need not copy each one.

// The lines of `text`, split exactly as splitAtNewlines splits them ("a\r\nb"
// gives "a", "", "b"; "" gives one empty line). The views stay valid while
// `text` is neither changed nor destroyed.
std::vector<QStringView> lineViews(QStringView text);

// The lines joined with "\n", no break after the last line.
QString joinLineViews(const std::vector<QStringView>& lines);

}  // namespace platform
