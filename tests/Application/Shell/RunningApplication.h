#pragma once

#include <QApplication>
#include <QByteArray>
#include <QString>
#include <QStringList>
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

// Starts the application as the process entry does, offscreen, with
// `arguments` after the program's name, and answers the exit status;
// `didLaunch` runs once its window is shown.
inline int startOffscreen(
    const std::function<void(scrivloom::AppDelegate&, scrivloom::MainWindow&)>& didLaunch,
    const QStringList& arguments = {}) {
    std::vector<QByteArray> words = {"scrivloom", "-platform", "offscreen"};
    for (const QString& argument : arguments) {
        words.push_back(argument.toLocal8Bit());
    }
    std::vector<char*> argv;
    for (QByteArray& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    int argc = static_cast<int>(words.size());
    return scrivloom::applicationMain(argc, argv.data(), didLaunch);
}

// Runs `drive` once the window is shown, then quits.
inline int runApplication(const std::function<void(scrivloom::AppDelegate&, scrivloom::MainWindow&)>& drive,
                          const QStringList& arguments = {}) {
    return startOffscreen(
        [&drive](scrivloom::AppDelegate& delegate, scrivloom::MainWindow& window) {
            QTimer::singleShot(0, [&] {
                drive(delegate, window);
                QApplication::quit();
            });
        },
        arguments);
}

}  // namespace shelltest
