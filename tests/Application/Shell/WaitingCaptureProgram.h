#pragma once

#include <QByteArray>

#include "tests/support/TempDir.h"

namespace scrivloom {
class ScreenTextCapture;
}  // namespace scrivloom

namespace shelltest {

// A region-capture program put first on PATH for as long as the object
// lives, standing in for a person choosing a region: each capture it makes
// waits until the test lets it end, and then ends as a cancelled selection
// does (exit status 1, no image). `capture` gets the access the main window
// gives it, so that `OCRScreen:` starts the real capture command with this
// program and the capture run stays under way until endCapture(). A capture
// still waiting when the object goes ends then. Main thread only; `capture`
// must outlive each endCapture().
class WaitingCaptureProgram {
public:
    explicit WaitingCaptureProgram(scrivloom::ScreenTextCapture& capture);
    ~WaitingCaptureProgram();
    WaitingCaptureProgram(const WaitingCaptureProgram&) = delete;
    WaitingCaptureProgram& operator=(const WaitingCaptureProgram&) = delete;

    // Lets the waiting capture end and runs the main loop until its run has
    // ended. False when it did not end in time.
    bool endCapture();

private:
    scrivloom::ScreenTextCapture& capture_;
    support::TempDir folder_;
    QByteArray savedPath_;
    // Both ends of the FIFO the program waits on, held open so that neither
    // the program's open nor a release ever blocks.
    int release_ = -1;
};

}  // namespace shelltest
