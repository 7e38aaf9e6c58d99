#pragma once

#include <QString>
#include <QStringView>

#include "Platform/Text/CharacterSet.h"

namespace platform {

// `text` without the runs of scalars in `set` at both ends. Scalars outside the
// basic plane count as one character; a lone surrogate counts as itself.
QString trimmingCharacters(QStringView text, const CharacterSet& set);

}  // namespace platform
