#pragma once

#include <QApplication>
#include <QString>
#include <QTimer>
#include <functional>
#include <vector>

#include "Application/Shell/AppDelegate.h"
#include "Application/Shell/ApplicationMain.h"
#include "Application/Shell/MainWindow.h"
#include "Platform/AppKit/SoundPlayer.h"

namespace shelltest {

// Records the sounds asked for instead of playing them.
class SilentSounds : public platform::SoundPlayer {
public:
    void play(const QString& name) override { played.push_back(name); }
    std::vector<QString> played;
};

// Starts the application as the process entry does, offscreen, and answers
// the exit status; `didLaunch` runs once its window is shown.
inline int startOffscreen(
    const std::function<void(scrivloom::AppDelegate&, scrivloom::MainWindow&)>& didLaunch) {
    static char program[] = "scrivloom";
    static char platformOption[] = "-platform";
    static char offscreen[] = "offscreen";
    char* argv[] = {program, platformOption, offscreen, nullptr};
    int argc = 3;
    return scrivloom::applicationMain(argc, argv, didLaunch);
}

// Runs `drive` once the window is shown, then quits.
inline int runApplication(const std::function<void(scrivloom::AppDelegate&, scrivloom::MainWindow&)>& drive) {
    return startOffscreen([&drive](scrivloom::AppDelegate& delegate, scrivloom::MainWindow& window) {
        QTimer::singleShot(0, [&] {
            drive(delegate, window);
            QApplication::quit();
        });
    });
}

}  // namespace shelltest
