#pragma once

#include <QByteArrayView>
#include <functional>

#include "Loom/LoomErrors.h"
#include "Loom/LoomOptions.h"

namespace loom {

// Markdown to HTML from UTF-8 bytes to UTF-8 bytes, a piece at a time, for
// a caller that has the Markdown as bytes (a file) and wants the page as
// bytes (a file, a pipe): neither the source nor the page is ever held
// whole, nor turned into a string and back, so what a run holds beyond
// cmark's own tree is a few pieces of each.

// Puts the next bytes of the Markdown in `buffer`, which has room for
// `capacity`, and answers how many it put there: 0 at the end, -1 when
// reading failed.
using MarkdownReader = std::function<qsizetype(char* buffer, qsizetype capacity)>;

// Takes the next piece of the page, which lives only for the call; false
// when it could not be taken, which stops the rendering.
using HtmlWriter = std::function<bool(QByteArrayView piece)>;

namespace rendering {

// Reads the whole Markdown from `read`, renders it as markdownToHTML()
// renders the same text, and hands the page to `write` in pieces, in order.
// Bytes that are not UTF-8 are read as decoding them into a string reads
// them (each bad sequence one U+FFFD), wherever the reads cut them. Answers
// the bytes written; markdownReadError when a read failed (nothing was
// written then), htmlWriteError when `write` refused a piece (what it took
// before stays taken), markdownToASTError or astRenderingError when cmark
// failed. Runs on the calling thread; `read` and `write` are called on it.
LoomResult<qint64> streamMarkdownToHTML(const MarkdownReader& read, const HtmlWriter& write,
                                        LoomOptions options);

}  // namespace rendering

}  // namespace loom
