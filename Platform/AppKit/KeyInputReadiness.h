// Readies the platform's handling of typed keys before the first key comes.
#pragma once

namespace platform {

// Has the platform's input context take in now what it would otherwise
// read at the first key pressed, so that the first key costs what the
// others cost. Under X11 without an input method server, Qt's compose
// context reads the locale's compose table (several thousand sequences,
// parsed from a file: 3–10 ms, more on a busy machine) when the first key
// reaches an object that takes typing.
//
// The context only does so for a focus object that accepts input methods
// (an editable text view with the focus, not a read-only one): answers
// false when that is not so now, and the call may be made again later;
// true once the context is ready, or when there is nothing to ready (another
// platform, or an input context that reads nothing first, which is told
// nothing). Composing is left as it was: a key the table ignores is what
// readies it. Main thread only; needs a QGuiApplication.
bool readyKeyInput();

}  // namespace platform
