#pragma once

#include <QKeySequenceEdit>

namespace scrivloom {

// A field that records a hot key: the first key combination typed in it.
// It takes every key, those of menu items included, while it records, from
// the first key pressed until the recording ends (editingFinished); Escape
// then ends the recording with nothing recorded. Before that it lets Escape
// pass to the window, so Escape closes Settings wherever the focus is.
class HotKeyRecorder : public QKeySequenceEdit {
    Q_OBJECT

public:
    explicit HotKeyRecorder(QWidget* parent = nullptr);

    bool isRecording() const { return recording_; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool recording_ = false;
};

}  // namespace scrivloom
