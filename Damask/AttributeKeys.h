#pragma once

#include "Platform/Text/AttributeNames.h"

namespace damask {

// The library's own attribute names.

// Lists of transformations; when a style is laid under text that has a list
// here already, the two lists are joined.
const platform::AttributeName& transformationsAttribute();

// Where the kerning of a composition's last character is kept while nothing
// follows it, so that trailing letter spacing does not widen the text.
const platform::AttributeName& removedKernAttribute();

}  // namespace damask
