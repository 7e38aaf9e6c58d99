#pragma once

#include "Loom/LoomStyler.h"

namespace loom {

// A ready configuration for LoomStyler: Helvetica text at `bodySize` points
// with headings from twice that down to the body size, Menlo for code, dark
// text on light backgrounds, 3-point quote stripes and 8-point code insets.
LoomStylerConfiguration defaultStylerConfiguration(double bodySize = 14);

}  // namespace loom
