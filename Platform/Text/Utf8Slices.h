#pragma once

#include <QByteArrayView>
#include <QStringView>
#include <cstddef>
#include <functional>
#include <optional>

namespace platform {

// The UTF-8 of a text for work that consumes it in order (encoding, hashing),
// made a slice at a time so the whole text's UTF-8 never sits in memory beside
// the text. The bytes are those of QString::toUtf8(), where an unpaired
// surrogate becomes "?".

// The length of toUtf8() of `text`.
std::size_t utf8Size(QStringView text);
// The same in the same pass for a text that has a UTF-8 form; nothing when it
// holds an unpaired surrogate.
std::optional<std::size_t> wellFormedUtf8Size(QStringView text);

// Writes the UTF-8 of `text` to `out`, which has room for three bytes per
// unit, and answers the number of bytes written.
std::size_t utf8Into(QStringView text, char* out);

// Hands the UTF-8 of `text` to `take` in order, a slice of at most 32 768
// units at a time; no slice ends inside a surrogate pair.
void forEachUtf8Slice(QStringView text, const std::function<void(QByteArrayView)>& take);

// Hands the UTF-8 of `text` to `take` in order, a chunk of at most 65 536
// units at a time (no chunk ends inside a surrogate pair), while `threads` - 1
// other threads encode the chunks after it: a long text's encoding then costs
// the taker (a file, a digest) no time of its own. `take` is called by one
// thread at a time, not always the same one, and answers false to stop the
// run. False when `take` stopped it or, with `wellFormedOnly`, when the text
// holds an unpaired surrogate, in which case the chunks from the one that
// holds it on are not handed over.
bool forEachUtf8Chunk(QStringView text, bool wellFormedOnly, const std::function<bool(QByteArrayView)>& take,
                      std::size_t threads);
// How many threads forEachUtf8Chunk best uses for `text`: two for a long one.
std::size_t utf8ChunkThreads(QStringView text);

// Writes the UTF-8 of `text` to the open file `fd` a slice at a time; false
// (errno set) when a write fails. A long text is encoded a chunk at a time on
// several threads while the chunks before are written, in order.
bool writeUtf8(int fd, QStringView text);
// The same with at most `threads` threads encoding.
bool writeUtf8(int fd, QStringView text, std::size_t threads);

}  // namespace platform
