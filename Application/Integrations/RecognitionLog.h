#pragma once

#include <QLoggingCategory>

namespace scrivloom {

// The diagnostics of text recognition ("scrivloom.recognition"): why a
// recognition failed, the extent of the words found. Quiet unless asked for
// (see Application/Shell/Diagnostics.h); the person learns of a failure from
// the review sheet.
Q_DECLARE_LOGGING_CATEGORY(lcRecognition)

}  // namespace scrivloom
