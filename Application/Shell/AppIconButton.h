#pragma once

#include <QToolButton>

namespace scrivloom {

// One of the Dock icon choices in the preferences; its number is the icon it
// stands for, and the chosen one carries a thin selection border.
class AppIconButton : public QToolButton {
    Q_OBJECT

public:
    explicit AppIconButton(int iconNumber, QWidget* parent = nullptr);

    int iconNumber() const { return iconNumber_; }
    bool selected = false;

    // Draws the one-point selection border while selected, none otherwise.
    void refreshSelectionBorder();

private:
    int iconNumber_;
};

}  // namespace scrivloom
