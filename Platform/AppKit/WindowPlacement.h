#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace platform {

// Where the application's windows open. Places are frames: the window with
// the window manager's decoration (title bar and borders) around it, in
// global coordinates, since it is the frame that has to fit on the screen.
// `available` is the usable area of a screen (the screen less panels and
// docks). The three rules are pure and touch no widget; each result lies
// wholly within `available`, a frame larger than the area being cut to it.

// `frame` slid inside `available`, its size cut to the area's first.
QRect frameInside(const QRect& frame, const QRect& available);

// A frame of `size` centred over the frame `over`, slid inside `available`.
QRect frameCentredOver(const QRect& over, const QSize& size, const QRect& available);

// A frame of `size` hung from the frame `hung`: its top edge where that
// frame's is and its middle across where that frame's is, moved up only as
// far as its bottom needs to stay within `available`. A window that changes
// its size in place keeps what is along its top edge under the pointer.
QRect frameHungFrom(const QRect& hung, const QSize& size, const QRect& available);

// A frame of `size` beside the frame `anchor`: to its right when it fits
// there, else to its left, else against the side with more room (it then
// covers part of `anchor`). Its top edge is level with the anchor's as far
// as `available` allows.
QRect frameBeside(const QRect& anchor, const QSize& size, const QRect& available);

// The decoration around the top-level `window`. The window manager tells it
// only once it has framed the window, so until then this is the decoration
// of `like` (another shown window of the application, framed the same way),
// or none without one.
QMargins decorationOf(const QWidget& window, const QWidget* like = nullptr);

// The usable area of the screen showing `widget`; of the primary screen
// when `widget` is null or on no screen. Empty without any screen.
QRect availableAreaOf(const QWidget* widget);

// Gives the top-level `window` the frame `frame`: its inside is the frame
// less `decoration`. Before the first show too, where the window manager
// then opens it (the window is marked as placed by the program).
void setWindowFrame(QWidget& window, const QRect& frame, const QMargins& decoration);

// Places the top-level `window`, at its present size, centred over the
// window `over` as it is now (over the screen's usable area when null),
// wholly on that screen: the place a window that belongs to another opens.
void placeCentredOver(QWidget& window, const QWidget* over);

}  // namespace platform
