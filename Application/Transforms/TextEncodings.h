#pragma once

#include <QString>
#include <optional>

#include "Application/Transforms/Base64Decoding.h"

namespace scrivloom {

// Base64 and percent-encoding of the UTF-8 form of a text. A decoder answers
// nothing when its input does not decode or decodes to bytes that are not
// UTF-8, and the command then completes with failure, so the user learns that
// the text was left alone instead of seeing nothing happen. The encoding
// commands likewise fail on text that has no UTF-8 form (an unpaired
// surrogate) rather than encode replacement characters.

// Standard Base64 (RFC 4648 alphabet, "=" padding) on one line.
QString base64Encoded(const QString& text);
// The Base64 Encode command: base64Encoded, or nothing for a text with an
// unpaired surrogate.
std::optional<QString> base64EncodedIfWellFormed(const QString& text);

// Every byte of the UTF-8 form as "%" and two uppercase hexadecimal digits,
// letters and digits included ("a b" gives "%61%20%62").
QString percentEncodedEveryByte(const QString& text);
// The URL Encode command: percentEncodedEveryByte, or nothing for a text
// with an unpaired surrogate.
std::optional<QString> percentEncodedIfWellFormed(const QString& text);
// Every "%" followed by two hexadecimal digits replaced by its byte; a "%"
// without them makes the text invalid.
std::optional<QString> percentDecoded(const QString& text);

}  // namespace scrivloom
