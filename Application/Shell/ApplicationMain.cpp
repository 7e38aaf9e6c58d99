#include "Application/Shell/ApplicationMain.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QEvent>
#include <QIcon>
#include <QPointer>
#include <QSessionManager>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <iostream>

#include "Application/Commands/Pipette.h"
#include "Application/Editor/ConfirmOCRWindowController.h"
#include "Application/Editor/NoteInfoViewController.h"
#include "Application/Integrations/HaHaServices.h"
#include "Application/Pipelines/ZRunScript.h"
#include "Application/Shell/AppDelegate.h"
#include "Application/Shell/AppDelegateHooks.h"
#include "Application/Shell/ApplicationVersion.h"
#include "Application/Shell/CommandPickerWindowController.h"
#include "Application/Shell/Diagnostics.h"
#include "Application/Shell/MainWindow.h"
#include "Application/Shell/PaletteRows.h"
#include "Application/Shell/ScrivloomApplication.h"
#include "Application/Shell/ServicesProvider.h"
#include "Application/Shell/TelemetryStart.h"
#include "Application/Shell/WebEngineSandbox.h"
#include "Platform/AppKit/ApplicationStateNotifier.h"
#include "Platform/AppKit/Bundle.h"
#include "Platform/AppKit/QtMainLoop.h"
#include "Platform/AppKit/TerminationSignals.h"
#include "Platform/AppKit/ViewControllerAppearanceFilter.h"
#include "Platform/Foundation/ConcurrentPerform.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/ExitRescue.h"
#include "Platform/Foundation/LargeAllocations.h"
#include "Platform/Foundation/ProcessEnd.h"
#include "Platform/Foundation/UserDefaults.h"
#include "ZedEzedidAnalytics/ZEDEAnalyticsCategory.h"

namespace scrivloom {

namespace {

// Calls `onFirstPaint` once, right after the watched widget has painted
// for the first time (the window is on screen with the note in it).
class FirstPaintWatcher : public QObject {
public:
    FirstPaintWatcher(QWidget* watched, std::function<void()> onFirstPaint)
        : QObject(watched), onFirstPaint_(std::move(onFirstPaint)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && onFirstPaint_) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [callback = std::exchange(onFirstPaint_, {})] { callback(); });
        }
        return false;
    }

private:
    std::function<void()> onFirstPaint_;
};

// Reads the command line into `parser` with an application object that
// needs no display, so that a request for help, or a wrong option, is
// answered (and the process ended, as QCommandLineParser::process does)
// also where no window could be shown. The application object made
// afterwards takes Qt's own options off the command line; they are known to
// the parser as well, so that they are not refused here as unknown.
void readCommandLine(QCommandLineParser& parser, int& argc, char** argv) {
    const auto addHidden = [&parser](QCommandLineOption option) {
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    };
    for (const char* name :
         {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowtitle",
          "qwindowicon", "geometry", "title", "icon", "display", "name", "session", "style", "stylesheet"}) {
        addHidden(QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("value")));
    }
    for (const char* name : {"reverse", "widgetcount"}) {
        addHidden(QCommandLineOption(QString::fromLatin1(name)));
    }
    // Qt's options are written with one dash ("-platform offscreen").
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    QCoreApplication application(argc, argv);
    parser.process(application);
}

// Calls `settled` once the statistics panel shows its figures, at once when
// it already does or is not shown: they come a moment after the note, and a
// picture of the window before that would show empty fields no one sees.
void whenFiguresShown(NoteInfoViewController* panel, std::function<void()> settled) {
    if (panel == nullptr || !panel->isVisible() || panel->hasFigures()) {
        settled();
        return;
    }
    QObject::connect(panel, &NoteInfoViewController::figuresShown, panel, std::move(settled),
                     Qt::SingleShotConnection);
}

// Settings saved off the main thread reach the file before the process
// ends, and so do the telemetry logs handed over before it.
void keepWhatTheRunLeft() {
    platform::UserDefaults::standard().flush();
    waitForTelemetryLogs();
}

long long monotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

}  // namespace

int applicationMain(int argc, char** argv, const std::function<void(AppDelegate&, MainWindow&)>& didLaunch) {
    platform::keepLargeAllocationsApart();
    letWebEngineStartForUser();
    quietLibraryMessages();
    if (const auto status = runServiceRequest(argc, argv)) {
        return *status;
    }
    giveThreadsSignalStacks();
    // Started while the window system connects, so that reading a long note
    // finds its helpers running.
    platform::Dispatch::prestartHelpers();
    QCoreApplication::setApplicationName(QStringLiteral("Scrivloom"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("scrivloom.org"));
    QCoreApplication::setApplicationVersion(applicationVersion());

    QCommandLineParser parser;
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Write a PNG of the main window to FILE and quit."),
                                        QStringLiteral("FILE"));
    const QCommandLineOption reportFirstPaint(
        QStringLiteral("report-first-paint"),
        QStringLiteral("Print when the main window first painted and quit."));
    const QCommandLineOption standardInput(
        QStringLiteral("stdin"),
        QStringLiteral("Edit the text read from standard input; quitting prints it instead of saving."));
    // Answered before this parser sees the command line (runServiceRequest);
    // listed here so that the help names it.
    const QCommandLineOption service(
        QStringLiteral("service"),
        QStringLiteral("Send the running Scrivloom a request and end: \"text\" or \"process-text\" with the "
                       "text on standard input, or \"file\" with FILE."),
        QStringLiteral("KIND"));
    parser.addOptions({screenshot, reportFirstPaint, standardInput, service});
    parser.addPositionalArgument(QStringLiteral("files"),
                                 QStringLiteral("Text files to open in the note, or an image or audio file "
                                                "to recognise."),
                                 QStringLiteral("[FILE...]"));
    parser.addVersionOption();
    parser.addHelpOption();
    readCommandLine(parser, argc, argv);

    ScrivloomApplication application(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Scrivloom"));
    QApplication::setDesktopFileName(QStringLiteral("org.scrivloom.Scrivloom"));
    platform::bindMainQueueToQt();

    const QStringList files = absoluteFilePaths(parser.positionalArguments());

    AppDelegate delegate;
    ServicesProvider services(delegate.outsideRequests(), [weak = QPointer<AppDelegate>(&delegate)] {
        if (weak) {
            weak->applicationOpenUntitledFile();
        }
    });
    // One instance per session: a second start hands its files over and
    // ends. A start that edits standard input or only takes a picture of
    // its own window is no second start: it runs on its own, and offers the
    // services at launch only when no instance does.
    const bool runsOnItsOwn =
        parser.isSet(standardInput) || parser.isSet(screenshot) || parser.isSet(reportFirstPaint);
    if (runsOnItsOwn) {
        delegate.launchSteps().registerServicesProvider = [&services] { services.registerOnSessionBus(); };
    } else if (const auto status = services.registerOrHandOver(files)) {
        return *status;
    }

    if (const auto icon = platform::Bundle::pathForResource(QStringLiteral("Icons/org.scrivloom.Scrivloom"),
                                                            QStringLiteral("svg"))) {
        QApplication::setWindowIcon(QIcon(*icon));
    }

    if (parser.isSet(standardInput)) {
        // Bytes that are not UTF-8 would come back changed when the text is
        // printed at the end, so such input is refused, as the services
        // refuse it.
        delegate.outsideRequests().setStdinText(standardInputText());
        if (!delegate.outsideRequests().stdinText()) {
            return 1;
        }
        // Standard output carries back only the edited text; whatever the
        // launch has to say goes to standard error.
        std::cout.flush();
        if (const int output = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0); output >= 0) {
            if (::dup2(STDERR_FILENO, STDOUT_FILENO) >= 0) {
                delegate.outsideRequests().setStandardInputTextOutput(output);
            } else {
                ::close(output);
            }
        }
    }
    delegate.launchSteps().gatherThirdPartyServices = [] { HaHaServices::shared().startGathering(); };
    delegate.launchSteps().startTelemetry = [&delegate] { startTelemetry(delegate); };
    MainWindow* shownWindow = nullptr;
    // Every end of the program passes here: a quit, and the display going
    // away (below).
    const AppDelegateHooks delegateHooks(
        [&delegate](const QStringList& opened) {
            // The window says it too (openFiles).
            if (const auto refusal = delegate.outsideRequests().openFiles(opened)) {
                std::cerr << "Scrivloom: " << refusal->toStdString() << std::endl;
            }
        },
        [&shownWindow] {
            // The scripts and programs still running are stopped first:
            // none of them may outlive the program, and their results
            // could reach no note any more.
            ZRunScript::cancelAll();
            Pipette::cancelAll();
            if (shownWindow != nullptr) {
                shownWindow->saveBeforeQuitting();
            }
        });
    CommandPickerWindowController::sources().services = [] {
        return thirdPartyServiceItems(HaHaServices::shared().services());
    };
    // Telemetry follows the application's activity and, once page tracking
    // is activated, the view controllers that appear.
    const platform::ApplicationStateNotifier applicationState;
    const platform::ViewControllerAppearanceFilter pageAppearances(
        &zedezedid::ZEDEAnalyticsCategory::ms_viewWillAppear);
    delegate.applicationDidFinishLaunching();
    delegate.observeApplicationState();
    MainWindow mainWindow({delegate.runner(), delegate.outsideRequests(), delegate.previewerStream(),
                           delegate.screenCapture(), delegate, delegate,
                           [weak = QPointer<AppDelegate>(&delegate)]() -> NotePane* {
                               return weak ? weak->currentTextEditorViewController() : nullptr;
                           },
                           [&delegate] { delegate.frontWindow().changed(); }});
    shownWindow = &mainWindow;
    WindowController& window = mainWindow.windowController();
    QObject::connect(&application, &QApplication::aboutToQuit, &application,
                     [&delegateHooks] { delegateHooks.willTerminate(); });
    // Every way out takes the quit item's route: the main window's close,
    // the session ending and the termination signals save the note, and ask
    // before it is lost. The main window decides the end: closing another
    // window, the last one shown among them, ends nothing, so that a hot
    // key can still bring the hidden main window back.
    ScrivloomApplication::setQuitRoute([&delegate] { delegate.termination().terminate(); });
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // Before the session ends its manager lets the application save, and
    // stop the end while it asks the person: a note that cannot be saved
    // stops it, with the quit's question, rather than be lost with the
    // session.
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &application,
                     [&delegate](QSessionManager& session) {
                         const auto failure = delegate.termination().saveForSessionEnd();
                         if (failure && session.allowsInteraction()) {
                             session.cancel();
                             delegate.termination().askBeforeLosingNote(*failure);
                             session.release();
                         }
                     });
    platform::TerminationSignals terminationSignals(
        [&delegate] { delegate.termination().terminateForSignal(); },
        [&delegate] { delegate.termination().endForSignalAgain(); });
    QObject::connect(&delegate.termination(), &Termination::noteKeptForQuit, &terminationSignals,
                     &platform::TerminationSignals::quitKept);
    QObject::connect(&delegate.termination(), &Termination::quitCalledOff, &terminationSignals,
                     &platform::TerminationSignals::quitCalledOff);

    if (parser.isSet(screenshot) || parser.isSet(reportFirstPaint)) {
        const QString file = parser.value(screenshot);
        const bool report = parser.isSet(reportFirstPaint);
        auto* panel = window.findChild<NoteInfoViewController*>();
        new FirstPaintWatcher(
            mainWindow.textEditorViewController().textView()->viewport(), [&window, file, report, panel] {
                if (report) {
                    std::cout << "first-paint " << monotonicNanoseconds() << std::endl;
                }
                if (file.isEmpty()) {
                    QApplication::quit();
                    return;
                }
                whenFiguresShown(panel, [&window, file] {
                    if (!window.grab().save(file, "PNG")) {
                        std::cerr << "Scrivloom: could not write " << file.toStdString() << std::endl;
                        // The caller asked for a file and is told it has none.
                        QApplication::exit(1);
                        return;
                    }
                    QApplication::quit();
                });
            });
    }

    window.show();
    if (!files.isEmpty()) {
        delegateHooks.openFiles(files);
    }
    if (didLaunch) {
        didLaunch(delegate, mainWindow);
    }
    // The display going away (the X server ended) has the toolkit end the
    // process on the spot, with exit() from inside the event loop: what a
    // quit writes is written first, without the question a failed save asks,
    // which no window could show any more; a note its file would not take
    // is kept elsewhere instead.
    platform::ExitRescue::arm([&delegateHooks, &mainWindow] {
        delegateHooks.willTerminate();
        mainWindow.keepNoteNotSaved();
        keepWhatTheRunLeft();
    });
    const int status = QApplication::exec();
    platform::ExitRescue::disarm();
    ScrivloomApplication::setQuitRoute({});
    // The last recognition's sheet is a window of the main one and must go
    // while both still exist, not with the process's statics after the
    // application object is gone.
    confirmOCRWindowController().reset();
    keepWhatTheRunLeft();
    return status;
}

void runApplicationProcess(int argc, char** argv,
                           const std::function<void(AppDelegate&, MainWindow&)>& didLaunch) {
    // What the run keeps is written by now (the note at the quit, the
    // settings above); work still running on background threads may read
    // the process's statics to the end, so they are not taken apart.
    platform::endProcess(applicationMain(argc, argv, didLaunch));
}

}  // namespace scrivloom
