#pragma once

#include <QString>

#include "Platform/Text/AttributedString.h"

namespace damask {

// `text` with its invisible and easily confused characters made readable: each
// special character but the plain space becomes "<DMK:name/>" (an image
// attachment "<DMK:image size='WxH'/>"), and each unassigned code point
// "<DMK:unicode value='XXXX'/>". The labels take the attributes of what they replace.
platform::AttributedString debugAttributedString(const platform::AttributedString& text);

// The plain text of debugAttributedString.
QString debugString(const platform::AttributedString& text);

}  // namespace damask
