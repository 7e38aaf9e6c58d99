#pragma once

#include <qnamespace.h>

#include <QtGlobal>

#include "Platform/Text/AttributeNames.h"

namespace platform {

namespace attribute {

// The pointer's shape while it is over the text (a link shows a pointing hand).
inline const AttributeName kCursor = QStringLiteral("NSCursor");

}  // namespace attribute

// Values of attribute::kCursor: the shapes as Qt numbers them (Qt::CursorShape),
// so that a view hands the value straight to QCursor.
namespace cursor {

inline constexpr qint64 kArrow = Qt::ArrowCursor;
inline constexpr qint64 kIBeam = Qt::IBeamCursor;
inline constexpr qint64 kPointingHand = Qt::PointingHandCursor;

}  // namespace cursor

}  // namespace platform
