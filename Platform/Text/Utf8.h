#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>

namespace platform {

// Conversions between text and UTF-8 that refuse to guess: where the lenient
// conversions of QString put replacement characters, these answer nothing.

// The text `bytes` encode, or nothing when any sequence is not valid UTF-8 (a
// sequence cut off at the end included). A byte-order mark at the start is
// part of the text, as U+FEFF.
std::optional<QString> decodedUtf8(QByteArrayView bytes);

// Decodes `bytes` into `out`, which has room for one unit per byte, and
// answers the units written; nothing when a sequence is not valid UTF-8 (one
// cut off at the end included). As decodedUtf8(), a byte-order mark is kept.
// Room past the answer may have been written over.
std::optional<qsizetype> utf8DecodedInto(QByteArrayView bytes, char16_t* out);

// How many bytes at the end of `bytes` begin a UTF-8 sequence that bytes
// after them would complete. UTF-8 that arrives in slices keeps them for the
// next slice, as a sequence cut in two would otherwise read as an error.
qsizetype unfinishedUtf8Sequence(const char* bytes, qsizetype size);

// True when `text` holds no unpaired surrogate, so it can travel as UTF-8
// without loss.
bool isWellFormedUtf16(QStringView text);

// The UTF-8 form of `text`, or nothing when it holds an unpaired surrogate.
std::optional<QByteArray> encodedUtf8(QStringView text);

}  // namespace platform
