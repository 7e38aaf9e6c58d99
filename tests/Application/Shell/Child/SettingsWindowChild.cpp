// Opens the settings window on the platform that QT_QPA_PLATFORM names, with
// the application's names set as the application sets them, prints the
// window's native id on one line once the window system has it, and runs
// until its standard input closes. With --reopened-dark the window is first
// shown, switched to the dark appearance, closed and shown again.
// Usage: settings_window_child [--reopened-dark]

#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <iostream>

#include "Application/Shell/PrefsWindowController.h"
#include "Platform/AppKit/ApplicationControl.h"
#include "Platform/AppKit/QtMainLoop.h"
#include "tests/support/UserFolders.h"

int main(int argc, char** argv) {
    support::isolateUserFolders();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Scrivloom"));
    QApplication::setApplicationDisplayName(QStringLiteral("Scrivloom"));
    platform::bindMainQueueToQt();

    scrivloom::PrefsWindowController prefs(scrivloom::LanguageSources{{}, {}});
    prefs.showWindow();
    if (argc > 1 && QByteArray(argv[1]) == "--reopened-dark") {
        QGuiApplication::sync();
        platform::ApplicationControl::setAppearance(platform::ApplicationControl::Appearance::Dark);
        prefs.close();
        QGuiApplication::sync();
        prefs.showWindow();
    }
    QGuiApplication::sync();
    std::cout << prefs.winId() << std::endl;

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &application, [&input] {
        char byte = 0;
        if (::read(STDIN_FILENO, &byte, 1) <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });
    return application.exec();
}
