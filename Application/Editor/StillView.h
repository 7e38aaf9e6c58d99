#pragma once

#include <functional>

class QPlainTextEdit;

namespace scrivloom {

// Runs `change`, which puts in place of the document `view` shows one that
// holds the same text laid out the same way (a long note's whole document
// in place of its first and last lines, the view's place shown again in
// it, with the block at the top numbered `topBlock` there), and keeps the
// view still across it: its viewport is not painted anew, and the row at
// its top stays on the same pixel row. The base repaints the
// whole viewport when it takes another document, and counts a top row's
// part of a pixel (a line height that is no whole number of pixels) anew
// from there, so every line of the view moved a pixel and was drawn again
// under the reader's eyes. Where the change leaves another block than
// `topBlock` or another row at the top, only the repaints are held back.
//
// Reaches the base's scroll state through the library's private part; the
// view must be a plain-text edit of this library's version. Main thread only.
void keepStillWhile(QPlainTextEdit& view, int topBlock, const std::function<void()>& change);

}  // namespace scrivloom
