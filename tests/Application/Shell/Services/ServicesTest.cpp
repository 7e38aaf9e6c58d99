#include <dbus/dbus.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QDropEvent>
#include <QEventLoop>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "Application/Editor/NoteSize.h"
#include "Application/Editor/ReorderTextViewController.h"
#include "Application/Editor/SaveFailureBar.h"
#include "Application/Integrations/HaHaServices.h"
#include "Application/Shell/AppDelegate.h"
#include "Application/Shell/ApplicationMain.h"
#include "Application/Shell/CommandPickerWindowController.h"
#include "Application/Shell/CommandRunner.h"
#include "Application/Shell/MainMenu.h"
#include "Application/Shell/MainWindow.h"
#include "Application/Shell/WindowController.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/Bundle.h"
#include "Platform/AppKit/HotKeyBinder.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/AppKit/ServicesEndpoint.h"
#include "Platform/AppKit/SoundPlayer.h"
#include "Platform/Foundation/UserDefaults.h"
#include "tests/Application/Shell/RunningApplication.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/TempDir.h"

namespace {

using scrivloom::AppDelegate;
using scrivloom::MainWindow;
using scrivloom::WindowController;

using shelltest::runApplication;
using shelltest::SilentSounds;

// Lets the event loop run until `done` holds; false when it still does not
// after far longer than any step here takes (a guard, not a measurement).
bool waitFor(const std::function<bool()>& done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// Makes `process` run offscreen.
void prepareProgram(QProcess& process) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
}

// Starts `program` (the real one unless told) offscreen with `arguments`;
// what it says on standard error goes to the test's.
void startProgram(QProcess& process, const QStringList& arguments = {},
                  const QString& program = QStringLiteral(SCRIVLOOM_PROGRAM)) {
    prepareProgram(process);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
}

// Waits while this application keeps serving until `process` ends; answers
// its exit status (-1 when it did not end by itself).
int exitStatus(QProcess& process) {
    if (!waitFor([&process] { return process.state() == QProcess::NotRunning; })) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Runs `program` (the real one unless told) with `arguments` and `input` on
// its standard input while this application keeps serving; answers its exit
// status.
int runProgram(const QStringList& arguments, const QByteArray& input = {},
               const QString& program = QStringLiteral(SCRIVLOOM_PROGRAM)) {
    QProcess process;
    startProgram(process, arguments, program);
    process.write(input);
    process.closeWriteChannel();
    return exitStatus(process);
}

struct ProgramRun {
    int status = -1;
    std::string errors;
};

// As runProgram(), keeping what the program says on standard error; its
// standard input is the file `inputFile` when one is named.
ProgramRun runProgramHearing(const QStringList& arguments, const QByteArray& input,
                             const QString& inputFile = {},
                             const QString& program = QStringLiteral(SCRIVLOOM_PROGRAM)) {
    QProcess process;
    prepareProgram(process);
    if (!inputFile.isEmpty()) {
        process.setStandardInputFile(inputFile);
    }
    process.start(program, arguments);
    if (inputFile.isEmpty()) {
        process.write(input);
        process.closeWriteChannel();
    }
    ProgramRun run;
    run.status = exitStatus(process);
    run.errors = process.readAllStandardError().toStdString();
    return run;
}

QString path(const std::filesystem::path& file) {
    return QString::fromStdString(file.string());
}

class Services : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(support::privateSessionBus().empty()) << "no dbus-daemon could be started";
        platform::Bundle::setResourceDirectory(QStringLiteral(SCRIVLOOM_RESOURCES_DIR));
        platform::SoundPlayer::setCurrent(sounds);
        previousPasteboard = platform::Pasteboard::setGeneral(pasteboard);
        for (const char* key : {"defaultAction", "offerThirdPartyServices", "showOnActivate"}) {
            platform::UserDefaults::standard().removeObject(key);
        }
    }
    void TearDown() override { platform::Pasteboard::setGeneral(previousPasteboard); }

    std::shared_ptr<SilentSounds> sounds = std::make_shared<SilentSounds>();
    std::shared_ptr<platform::MemoryPasteboard> pasteboard = std::make_shared<platform::MemoryPasteboard>();
    std::shared_ptr<platform::Pasteboard> previousPasteboard;
    support::TempDir files;
};

// Narrows the open palette to `title` and picks the first row.
void pick(scrivloom::CommandPickerWindowController& palette, const QString& title) {
    palette.searchField()->setText(title);
    palette.didSearchWithSearchField();
    palette.chooseSelectedItem();
}

// Keeps what the window was told, each sheet answered at once, while it is
// the one installed.
class WindowNotices : public platform::AlertPresenter {
public:
    WindowNotices() = default;
    WindowNotices(const WindowNotices&) = delete;
    WindowNotices& operator=(const WindowNotices&) = delete;
    ~WindowNotices() override = default;

    int runModal(const platform::Alert& alert) override {
        said.append(alert.messageText + u' ' + alert.informativeText);
        return 0;
    }
    void beginSheet(const platform::Alert& alert, QWidget*, std::function<void(int)> completion) override {
        const int answer = runModal(alert);
        if (completion) {
            completion(answer);
        }
    }
    void endSheet(QWidget*) override {}
    // Whether some notice held `words`.
    bool told(const std::string& words) const {
        return std::any_of(said.begin(), said.end(), [&words](const QString& notice) {
            return notice.toStdString().find(words) != std::string::npos;
        });
    }

    QStringList said;
};

// Installs WindowNotices for its lifetime.
class InstalledNotices {
public:
    InstalledNotices() : previous_(platform::AlertPresenter::setCurrent(notices)) {}
    InstalledNotices(const InstalledNotices&) = delete;
    InstalledNotices& operator=(const InstalledNotices&) = delete;
    ~InstalledNotices() { platform::AlertPresenter::setCurrent(previous_); }

    std::shared_ptr<WindowNotices> notices = std::make_shared<WindowNotices>();

private:
    std::shared_ptr<platform::AlertPresenter> previous_;
};

TEST_F(Services, ProcessTextOpensThePaletteAndThePickedCommandsOutputGoesToTheClipboard) {
    int status = -2;
    bool opened = false;
    bool processing = false;
    bool hidden = false;
    QString note;
    bool outsideRunAfterwards = true;

    runApplication([&](AppDelegate& delegate, MainWindow& window) {
        auto* view = window.textEditorViewController().textView();
        view->note().replaceWhole(QStringLiteral("the note"));
        status = runProgram({QStringLiteral("--service"), QStringLiteral("process-text")}, "hello");
        auto& palette = delegate.palette().commandPickerWindowController();
        opened = palette.isVisible();
        processing = delegate.outsideRequests().isProcessingService();
        pick(palette, QStringLiteral("Transform to Uppercase"));
        waitFor([&] { return pasteboard->string().has_value(); });
        hidden = window.windowController().isMinimized();
        note = view->note().text();
        outsideRunAfterwards = delegate.runner().isOutsideRunUnderWay();
    });

    EXPECT_EQ(status, 0);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(processing);
    EXPECT_EQ(pasteboard->string(), QStringLiteral("HELLO"));
    EXPECT_TRUE(hidden);
    EXPECT_EQ(note, QStringLiteral("the note")) << "an outside run leaves the note alone";
    EXPECT_FALSE(outsideRunAfterwards) << "the next command works on the editor again";
    EXPECT_EQ(sounds->played, std::vector<QString>{QStringLiteral("Frog")});
}

TEST_F(Services, TheTextServicePutsTheTextIntoTheNoteByTheDefaultActionAsAnUndoableEdit) {
    const struct {
        int action;
        const char* note;
        std::optional<QString> clipboard;
    } rows[] = {
        {0, "from outside", std::nullopt},
        {1, "the note", QStringLiteral("from outside")},
        {2, "the note\nfrom outside", std::nullopt},
        {3, "from outside\nthe note", std::nullopt},
    };
    runApplication([&](AppDelegate&, MainWindow& window) {
        auto* view = window.textEditorViewController().textView();
        for (const auto& row : rows) {
            pasteboard->clearContents();
            view->note().replaceWhole(QStringLiteral("the note"));
            platform::UserDefaults::standard().setInteger(row.action, "defaultAction");
            EXPECT_EQ(runProgram({QStringLiteral("--service"), QStringLiteral("text")}, "from outside"), 0);
            EXPECT_EQ(view->note().text(), QString::fromUtf8(row.note)) << row.action;
            EXPECT_EQ(pasteboard->string(), row.clipboard) << row.action;
            view->undo();
            EXPECT_EQ(view->note().text(), QStringLiteral("the note")) << row.action;
        }
    });
}

// A text the note refuses for its size leaves the note as it is, and the
// client that sent it ends with a failure and the reason, as for a refused
// file: it told its caller nothing had gone wrong while the window said the
// text was left out.
TEST_F(Services, TheTextServiceFailsWithTheReasonWhenTheNoteRefusesTheTextForItsSize) {
    InstalledNotices window;
    const struct {
        int action;
        QByteArray text;
        std::uint64_t bytes;
    } rows[] = {
        {0, QByteArray(40, 'x'), 40},
        {2, QByteArray(25, 'x'), 34},
        {3, QByteArray(25, 'x'), 34},
    };
    runApplication([&](AppDelegate&, MainWindow& window) {
        auto* view = window.textEditorViewController().textView();
        view->note().replaceWhole(QStringLiteral("the note"));
        view->note().largestText = 30;
        for (const auto& row : rows) {
            SCOPED_TRACE(row.action);
            platform::UserDefaults::standard().setInteger(row.action, "defaultAction");
            const ProgramRun run =
                runProgramHearing({QStringLiteral("--service"), QStringLiteral("text")}, row.text);
            EXPECT_EQ(run.status, 1);
            const std::string reason = scrivloom::oversizeChangeRefusal(row.bytes, 30).toStdString();
            EXPECT_NE(run.errors.find(reason), std::string::npos) << run.errors;
            EXPECT_EQ(view->note().text(), QStringLiteral("the note"));
        }
        EXPECT_EQ(runProgram({QStringLiteral("--service"), QStringLiteral("text")}, "fits"), 0);
        EXPECT_EQ(view->note().text(), QStringLiteral("fits\nthe note"));
    });
}

TEST_F(Services, AnEmptyClipboardOrAnEmptyRequestOpensNothing) {
    runApplication([&](AppDelegate& delegate, MainWindow&) {
        delegate.outsideRequests().quickClipboardAction();
        EXPECT_FALSE(delegate.palette().commandPickerWindowController().isVisible());
        EXPECT_FALSE(delegate.outsideRequests().isProcessingService())
            << "the next activation must still do its work";
        EXPECT_FALSE(delegate.outsideRequests().isProccessingClipboard());

        EXPECT_EQ(runProgram({QStringLiteral("--service"), QStringLiteral("process-text")}, ""), 0);
        EXPECT_FALSE(delegate.palette().commandPickerWindowController().isVisible());
        EXPECT_FALSE(delegate.outsideRequests().isProcessingService());
    });
}

TEST_F(Services, TheClipboardTransformFromTheMenuEndsWhenThePaletteClosesWithoutAPick) {
    pasteboard->setString(QStringLiteral("on the clipboard"));
    runApplication([&](AppDelegate& delegate, MainWindow& window) {
        auto* view = window.textEditorViewController().textView();
        view->note().replaceWhole(QStringLiteral("note"));
        QAction* transform =
            scrivloom::menuItem(*window.windowController().menuBar(), "quickClipboardAction:");
        ASSERT_NE(transform, nullptr);
        transform->trigger();
        auto& palette = delegate.palette().commandPickerWindowController();
        EXPECT_TRUE(palette.isVisible());
        EXPECT_TRUE(delegate.outsideRequests().isProccessingClipboard());
        palette.close();
        EXPECT_FALSE(delegate.outsideRequests().isProccessingClipboard());
        EXPECT_FALSE(delegate.runner().isOutsideRunUnderWay());

        EXPECT_TRUE(delegate.perform("Uppercase:"));
        EXPECT_EQ(view->note().text(), QStringLiteral("NOTE")) << "the next command works on the note";
        EXPECT_EQ(pasteboard->string(), QStringLiteral("on the clipboard"));
    });
}

// Transform Clipboard... chosen in the application's own window leaves the
// window where it is, in front: the person works in it. Started by the hot
// key, from wherever the person is, the application steps aside once the
// result is on the clipboard, as for another program's request.
TEST_F(Services, TheClipboardTransformKeepsTheWindowWhenChosenInItAndStepsAsideForTheHotKey) {
    struct Case {
        const char* name;
        std::function<void(AppDelegate&, MainWindow&)> start;
        bool stepsAside;
    };
    const Case cases[] = {
        {"the Edit menu",
         [](AppDelegate&, MainWindow& window) {
             scrivloom::menuItem(*window.windowController().menuBar(), "quickClipboardAction:")->trigger();
         },
         false},
        {"the hot key",
         [](AppDelegate& delegate, MainWindow&) {
             delegate.outsideRequests().quickClipboardActionFromHotKey();
         },
         true},
    };
    struct Seen {
        std::optional<QString> clipboard;
        bool minimized = true;
        bool visible = false;
    };
    std::vector<Seen> seen;
    runApplication([&](AppDelegate& delegate, MainWindow& window) {
        for (const Case& c : cases) {
            window.windowController().showNormal();
            pasteboard->setString(QStringLiteral("hello"));
            c.start(delegate, window);
            auto& palette = delegate.palette().commandPickerWindowController();
            EXPECT_TRUE(palette.isVisible()) << c.name;
            pick(palette, QStringLiteral("Transform to Uppercase"));
            waitFor([&] { return pasteboard->string() == QStringLiteral("HELLO"); });
            seen.push_back({pasteboard->string(), window.windowController().isMinimized(),
                            window.windowController().isVisible()});
        }
    });

    ASSERT_EQ(seen.size(), std::size(cases));
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].clipboard, QStringLiteral("HELLO")) << cases[i].name;
        EXPECT_EQ(seen[i].minimized, cases[i].stepsAside) << cases[i].name;
        EXPECT_TRUE(seen[i].visible) << cases[i].name;
    }
}

TEST_F(Services, ASecondStartHandsItsFilesToTheRunningInstanceAndEnds) {
    support::writeFile(files / "a.txt", "first");
    support::writeFile(files / "b.txt", "second\n");
    runApplication([&](AppDelegate&, MainWindow& window) {
        auto* view = window.textEditorViewController().textView();
        view->note().replaceWhole(QStringLiteral("the note"));

        EXPECT_EQ(runProgram({path(files / "a.txt"), path(files / "b.txt")}), 0);
        EXPECT_EQ(view->note().text(), QStringLiteral("first\nsecond\n"));
        view->undo();
        EXPECT_EQ(view->note().text(), QStringLiteral("the note"));
    });
}

// Calls `method` of the desktop's application interface on our bus name the
// way a desktop does, with gdbus; answers what gdbus did and said.
ProgramRun callDesktopInterfaceHearing(const QString& method, const QStringList& arguments) {
    const QString gdbus = QStandardPaths::findExecutable(QStringLiteral("gdbus"));
    if (gdbus.isEmpty()) {
        ADD_FAILURE() << "gdbus is not installed (scripts/bootstrap installs it)";
        return {};
    }
    return runProgramHearing(
        QStringList{QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                    QStringLiteral("org.scrivloom.Scrivloom"), QStringLiteral("--object-path"),
                    QStringLiteral("/org/scrivloom/Scrivloom"), QStringLiteral("--method"),
                    QStringLiteral("org.freedesktop.Application.") + method} +
            arguments,
        {}, {}, gdbus);
}

// As callDesktopInterfaceHearing(), answering only the exit status.
int callDesktopInterface(const QString& method, const QStringList& arguments) {
    return callDesktopInterfaceHearing(method, arguments).status;
}

// A desktop whose entry for us is started through the bus hands over files,
// or only asks for the window, through its own interface; a file manager
// sends the files as addresses.
TEST_F(Services, TheDesktopsOwnInterfaceOpensTheFilesItIsGiven) {
    support::writeFile(files / "a note.txt", "from the file manager");
    const QString address = QUrl::fromLocalFile(path(files / "a note.txt")).toString(QUrl::FullyEncoded);
    ASSERT_TRUE(address.contains(QStringLiteral("a%20note.txt")));
    runApplication([&](AppDelegate&, MainWindow& window) {
        auto* view = window.textEditorViewController().textView();
        view->note().replaceWhole(QStringLiteral("the note"));

        EXPECT_EQ(callDesktopInterface(QStringLiteral("Open"),
                                       {QStringLiteral("['%1']").arg(address), QStringLiteral("{}")}),
                  0);
        EXPECT_EQ(view->note().text(), QStringLiteral("from the file manager"));

        view->note().replaceWhole(QStringLiteral("the note"));
        window.windowController().hide();
        EXPECT_EQ(callDesktopInterface(QStringLiteral("Open"),
                                       {QStringLiteral("['https://scrivloom.org/']"), QStringLiteral("{}")}),
                  0);
        EXPECT_EQ(view->note().text(), QStringLiteral("the note")) << "only local files are read";
        EXPECT_TRUE(window.windowController().isVisible()) << "without files it is an activation";

        window.windowController().hide();
        EXPECT_EQ(callDesktopInterface(QStringLiteral("Activate"), {QStringLiteral("{}")}), 0);
        EXPECT_TRUE(window.windowController().isVisible());
        EXPECT_NE(callDesktopInterface(QStringLiteral("ActivateAction"),
                                       {QStringLiteral("quit"), QStringLiteral("[]"), QStringLiteral("{}")}),
                  0);
    });
}

// Text or a file put into the note while its paragraphs are rearranged
// would wait under the table and be replayed over the new order when it is
// saved. Every way in refuses it instead and tells the sender why, so that
// nothing of either text is lost: the note becomes exactly the new order, and
// once the rearranging is over the same request goes in. A file dropped on
// the window meanwhile lands on the table, which takes only its own rows.
TEST_F(Services, WhileTheParagraphsAreRearrangedTextAndFilesFromOutsideAreRefusedWithAMessage) {
    support::writeFile(files / "a.txt", "from a file");
    const QString file = path(files / "a.txt");
    const QString address = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
    const std::pair<const char*, std::function<ProgramRun()>> ways[] = {
        {"the text service",
         [] {
             return runProgramHearing({QStringLiteral("--service"), QStringLiteral("text")}, "from outside");
         }},
        {"the file service",
         [&] {
             return runProgramHearing({QStringLiteral("--service"), QStringLiteral("file"), file}, {});
         }},
        {"a second start", [&] { return runProgramHearing({file}, {}); }},
        {"the desktop's Open",
         [&] {
             return callDesktopInterfaceHearing(
                 QStringLiteral("Open"), {QStringLiteral("['%1']").arg(address), QStringLiteral("{}")});
         }},
    };
    runApplication([&](AppDelegate&, MainWindow& window) {
        auto* view = window.textEditorViewController().textView();
        view->note().replaceWhole(QStringLiteral("aaa\nbbb\n"));
        WindowController& controller = window.windowController();
        controller.rearrangeText();
        auto* table = controller.findChild<scrivloom::ReorderTextViewController*>();
        ASSERT_NE(table, nullptr);
        table->pasteboardWriterForRow(1);
        ASSERT_TRUE(table->acceptDrop(0));

        for (const auto& [way, send] : ways) {
            const ProgramRun run = send();
            EXPECT_NE(run.status, 0) << way;
            EXPECT_NE(run.errors.find("paragraphs of the note are being rearranged"), std::string::npos)
                << way << ": " << run.errors;
            EXPECT_TRUE(controller.isReorderingText()) << way;
        }
        QMimeData dropped;
        dropped.setUrls({QUrl::fromLocalFile(file)});
        for (QWidget* target : {table->tableView()->viewport(), view->viewport()}) {
            const QPointF centre = QRectF(target->rect()).center();
            QDragEnterEvent enter(centre.toPoint(), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &enter);
            QDropEvent drop(centre, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &drop);
        }

        controller.saveReorder();
        EXPECT_EQ(view->note().text(), QStringLiteral("bbb\naaa\n"));
        view->undo();
        EXPECT_EQ(view->note().text(), QStringLiteral("aaa\nbbb\n")) << "rearranging was the only change";

        EXPECT_EQ(runProgram({QStringLiteral("--service"), QStringLiteral("text")}, "from outside"), 0);
        EXPECT_EQ(view->note().text(), QStringLiteral("from outside"));
    });
}

// Notes whether anything asked the application to quit, letting the request
// through.
class QuitRequests : public QObject {
public:
    QuitRequests() { QCoreApplication::instance()->installEventFilter(this); }
    bool asked = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        asked = asked || event->type() == QEvent::Quit;
        return false;
    }
};

// Closes the main window the way its close button does and answers whether
// that asked the application to quit.
bool closingEndsTheApplication(MainWindow& window) {
    QuitRequests requests;
    window.windowController().close();
    QCoreApplication::sendPostedEvents();
    return requests.asked;
}

// Closing the window while a global hot key is bound leaves Scrivloom
// running, so the hot key still works; starting it again (as the desktop's
// launcher does) brings the window back. Quitting stays the quit item's.
TEST_F(Services, ClosingTheWindowWhileAHotKeyIsBoundKeepsItRunningAndASecondStartShowsIt) {
    support::PrivateXServer server;
    if (server.display().empty()) {
        GTEST_SKIP() << "Xvfb is not installed or did not start";
    }
    setenv("DISPLAY", server.display().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("XDG_SESSION_TYPE");
    platform::HotKeyBinder::setShared(nullptr);
    platform::UserDefaults::standard().setString("Ctrl+Alt+Shift+K", "kShowShortcut");
    bool ended = true;
    bool hidden = false;
    bool shownAgain = false;

    const int status = runApplication([&](AppDelegate& delegate, MainWindow& window) {
        EXPECT_EQ(delegate.outsideRequests().hotKeyBindings().at("kShowShortcut"),
                  platform::HotKeyBinder::BindResult::Bound);
        ended = closingEndsTheApplication(window);
        hidden = !window.windowController().isVisible();
        EXPECT_EQ(runProgram({}), 0);
        shownAgain = waitFor([&window] { return window.windowController().isVisible(); });
    });

    platform::UserDefaults::standard().removeObject("kShowShortcut");
    platform::HotKeyBinder::setShared(nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(ended);
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(shownAgain);
}

// Without a hot key nothing could bring a closed window back but a new
// start: closing it ends Scrivloom, as before.
TEST_F(Services, ClosingTheWindowWithoutHotKeysEndsScrivloom) {
    platform::UserDefaults::standard().removeObject("kShowShortcut");
    bool ended = false;

    const int status =
        runApplication([&](AppDelegate&, MainWindow& window) { ended = closingEndsTheApplication(window); });

    EXPECT_EQ(status, 0);
    EXPECT_TRUE(ended);
}

TEST_F(Services, TheFileServiceReadsOnlyTheFirstFileIntoTheNote) {
    support::writeFile(files / "a.txt", "first");
    support::writeFile(files / "b.txt", "second");
    runApplication([&](AppDelegate&, MainWindow& window) {
        auto* view = window.textEditorViewController().textView();
        view->note().replaceWhole(QStringLiteral("the note"));
        EXPECT_EQ(runProgram({QStringLiteral("--service"), QStringLiteral("file"), path(files / "a.txt"),
                              path(files / "b.txt")}),
                  0);
        EXPECT_EQ(view->note().text(), QStringLiteral("first"));
    });
}

// A file the note cannot take (no text, or not there) leaves the note as it
// is, and whoever sent it hears why: the client of the file service and a
// second start both end with a failure and the running instance's reason.
TEST_F(Services, AFileTheNoteCannotTakeIsRefusedWithItsReason) {
    support::writeFile(files / "binary.bin", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe\0", 20));
    support::writeFile(files / "latin1.txt", "caf\xe9");
    support::writeFile(files / "utf32le.txt", std::string("\xFF\xFE\0\0h\0\0\0i\0\0\0", 12));
    support::writeFile(files / "utf32be.txt", std::string("\0\0\xFE\xFF\0\0\0h\0\0\0i", 12));
    const struct {
        std::filesystem::path file;
        const char* reason;
    } cases[] = {
        {files / "binary.bin", " is neither UTF-8 nor UTF-16 text; the note is left as it is."},
        {files / "latin1.txt", " is neither UTF-8 nor UTF-16 text; the note is left as it is."},
        {files / "utf32le.txt", " is neither UTF-8 nor UTF-16 text; the note is left as it is."},
        {files / "utf32be.txt", " is neither UTF-8 nor UTF-16 text; the note is left as it is."},
        {files / "missing.txt", "could not open "},
    };
    runApplication([&](AppDelegate&, MainWindow& window) {
        auto* view = window.textEditorViewController().textView();
        view->note().replaceWhole(QStringLiteral("the note"));
        for (const auto& [file, reason] : cases) {
            for (const QStringList& arguments :
                 {QStringList{QStringLiteral("--service"), QStringLiteral("file"), path(file)},
                  QStringList{path(file)}}) {
                const std::string name = arguments.join(u' ').toStdString();
                const ProgramRun run = runProgramHearing(arguments, {});
                EXPECT_EQ(run.status, 1) << name;
                EXPECT_NE(run.errors.find(reason), std::string::npos) << name << ": " << run.errors;
                EXPECT_NE(run.errors.find(file.string()), std::string::npos) << name << ": " << run.errors;
                EXPECT_EQ(view->note().text(), QStringLiteral("the note")) << name;
            }
        }
    });
}

// A file manager's "Open with" while Scrivloom runs hands its files to the
// running program, whose standard error no person sees: every file it
// refuses (missing, not text, too large, or a join too large) is said in the
// window, whether a second start or the desktop's own interface brought it,
// and the second start still hears it too.
TEST_F(Services, FilesHandedToTheRunningProgramAndRefusedAreSaidInTheWindow) {
    InstalledNotices window;
    support::writeFile(files / "binary.bin", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe\0", 20));
    support::writeFile(files / "utf32.txt", std::string("\xFF\xFE\0\0h\0\0\0i\0\0\0", 12));
    support::writeFile(files / "large.txt", std::string(31, 'l'));
    support::writeFile(files / "half.txt", std::string(20, 'h'));
    support::writeFile(files / "other half.txt", std::string(20, 'o'));
    support::writeFile(files / "fits.txt", "fits");
    const std::string missing = (files / "missing.txt").string();
    const std::string join = scrivloom::oversizeChangeRefusal(41, 30).toStdString();
    const struct {
        const char* name;
        QStringList files;
        std::string reason;
        // The note after it; "the note" where it was left alone.
        QString note;
    } rows[] = {
        {"a missing file",
         {path(files / "missing.txt")},
         "could not open " + missing,
         QStringLiteral("the note")},
        {"a binary file",
         {path(files / "binary.bin")},
         (files / "binary.bin").string() + " is neither UTF-8",
         QStringLiteral("the note")},
        {"a UTF-32 file",
         {path(files / "utf32.txt")},
         (files / "utf32.txt").string() + " is neither UTF-8",
         QStringLiteral("the note")},
        {"a file over the limit",
         {path(files / "large.txt")},
         (files / "large.txt").string() +
             " is 31 bytes, more than the 30 bytes a note may hold; the note is left as it is.",
         QStringLiteral("the note")},
        {"a join over the limit",
         {path(files / "half.txt"), path(files / "other half.txt")},
         join,
         QStringLiteral("the note")},
        {"a missing file beside one that is read",
         {path(files / "fits.txt"), path(files / "missing.txt")},
         "could not open " + missing,
         QStringLiteral("fits")},
    };
    runApplication([&](AppDelegate&, MainWindow& main) {
        auto* view = main.textEditorViewController().textView();
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            QStringList addresses;
            for (const QString& file : row.files) {
                addresses.append(
                    QStringLiteral("'%1'").arg(QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)));
            }
            const std::pair<const char*, std::function<ProgramRun()>> ways[] = {
                {"a second start", [&] { return runProgramHearing(row.files, {}); }},
                {"the desktop's Open",
                 [&] {
                     return callDesktopInterfaceHearing(
                         QStringLiteral("Open"),
                         {QStringLiteral("[%1]").arg(addresses.join(u',')), QStringLiteral("{}")});
                 }},
            };
            for (const auto& [way, send] : ways) {
                SCOPED_TRACE(way);
                view->note().replaceWhole(QStringLiteral("the note"));
                view->note().largestText = 30;
                window.notices->said.clear();
                const ProgramRun run = send();
                // A refusal that came unasked is said in the window's bar;
                // one of a size the note cannot take, on a sheet.
                const QStringList bar = main.textEditorViewController().saveFailureBar()->notices();
                const bool inTheBar = std::any_of(bar.begin(), bar.end(), [&row](const QString& line) {
                    return line.contains(QString::fromStdString(row.reason));
                });
                EXPECT_TRUE(inTheBar || window.notices->told(row.reason))
                    << bar.join(u'|').toStdString() << " | " << window.notices->said.join(u'|').toStdString();
                EXPECT_EQ(view->note().text(), row.note);
                if (std::string_view(way) == "a second start" && row.note == u"the note") {
                    EXPECT_EQ(run.status, 1);
                    EXPECT_NE(run.errors.find(row.reason), std::string::npos) << run.errors;
                }
            }
        }
    });
}

TEST_F(Services, ADeclaredFilterIsListedInThePaletteAndRunsOnTheOutsideText) {
    const std::filesystem::path folder =
        std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "scrivloom/services";
    std::filesystem::create_directories(folder);
    support::writeFile(folder / "rev.desktop",
                       "[Desktop Entry]\nType=Service\nX-Scrivloom-MenuTitle=Reverse Each Line (rev)\n"
                       "X-Scrivloom-Program=rev\nX-Scrivloom-AcceptsPlainText=true\n");
    platform::UserDefaults::standard().setBool(true, "offerThirdPartyServices");

    runApplication([&](AppDelegate& delegate, MainWindow&) {
        ASSERT_TRUE(waitFor([] { return !scrivloom::HaHaServices::shared().services().empty(); }));
        EXPECT_EQ(runProgram({QStringLiteral("--service"), QStringLiteral("process-text")}, "abc"), 0);
        pick(delegate.palette().commandPickerWindowController(), QStringLiteral("Reverse Each Line"));
        ASSERT_TRUE(waitFor([&] { return pasteboard->string().has_value(); }));
    });

    EXPECT_EQ(pasteboard->string(), QStringLiteral("cba"));
    EXPECT_EQ(platform::UserDefaults::standard().integerForKey("command_run_Reverse Each Line (rev)"), 1);
}

TEST_F(Services, ARequestWithoutARunningInstanceFailsAndSaysSo) {
    int argc = 1;
    char program[] = "services-test";
    char* argv[] = {program, nullptr};
    QCoreApplication application(argc, argv);
    EXPECT_EQ(runProgram({QStringLiteral("--service"), QStringLiteral("text")}, "nobody listens"), 1);
    EXPECT_EQ(runProgram({QStringLiteral("--service"), QStringLiteral("sideways")}), 2);
}

TEST_F(Services, TextWithANulCharacterIsRefusedWithAMessageAndTheNoteStaysAsItIs) {
    runApplication([&](AppDelegate&, MainWindow& window) {
        auto* view = window.textEditorViewController().textView();
        view->note().replaceWhole(QStringLiteral("the note"));
        for (const char* kind : {"text", "process-text"}) {
            const ProgramRun run = runProgramHearing({QStringLiteral("--service"), QString::fromLatin1(kind)},
                                                     QByteArray("kept\0cut off", 12));
            EXPECT_EQ(run.status, 1) << kind;
            EXPECT_NE(run.errors.find("NUL character"), std::string::npos) << kind << ": " << run.errors;
            EXPECT_EQ(view->note().text(), QStringLiteral("the note")) << kind;
        }
        EXPECT_EQ(runProgram({QStringLiteral("--service"), QStringLiteral("text")}, "whole"), 0);
        EXPECT_EQ(view->note().text(), QStringLiteral("whole"));
    });
}

// 70 MB in one request used to leave the running instance deaf to every
// later request; such a text is refused with a message instead, and the
// instance goes on answering.
TEST_F(Services, AHugeTextIsRefusedWithAMessageAndTheInstanceKeepsAnswering) {
    const std::filesystem::path huge = files / "huge.txt";
    {
        std::ofstream out(huge, std::ios::binary);
        const std::string line(999, 'w');
        for (int count = 0; count < 70'000; ++count) {
            out << line << '\n';
        }
    }
    runApplication([&](AppDelegate&, MainWindow& window) {
        auto* view = window.textEditorViewController().textView();
        view->note().replaceWhole(QStringLiteral("the note"));
        const ProgramRun refused =
            runProgramHearing({QStringLiteral("--service"), QStringLiteral("text")}, {}, path(huge));
        EXPECT_EQ(refused.status, 1);
        EXPECT_NE(refused.errors.find("more than the 32 MB a request may carry"), std::string::npos)
            << refused.errors;
        EXPECT_EQ(view->note().text(), QStringLiteral("the note"));
        EXPECT_EQ(runProgram({QStringLiteral("--service"), QStringLiteral("text")}, "after"), 0);
        EXPECT_EQ(view->note().text(), QStringLiteral("after"));
    });
}

// An endless input is refused once it passes what a request carries, before
// anything is sent and without the client growing with it.
TEST_F(Services, TheClientStopsReadingAnEndlessInputAtTheRequestLimit) {
    int argc = 1;
    char program[] = "services-test";
    char* argv[] = {program, nullptr};
    QCoreApplication application(argc, argv);
    const ProgramRun run = runProgramHearing({QStringLiteral("--service"), QStringLiteral("text")}, {},
                                             QStringLiteral("/dev/zero"));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("more than the 32 MB a request may carry"), std::string::npos) << run.errors;
}

// Two windows on one note would each save over the other's edits: of two
// starts at the same moment, one hands over to the other and ends, however
// close together they come.
TEST_F(Services, OfTwoStartsAtTheSameMomentOneHandsOverToTheOtherAndEnds) {
    int argc = 1;
    char program[] = "services-test";
    char* argv[] = {program, nullptr};
    QCoreApplication application(argc, argv);
    for (const int gapMilliseconds : {0, 0, 0, 20}) {
        std::array<QProcess, 2> starts;
        startProgram(starts[0]);
        QThread::msleep(gapMilliseconds);
        startProgram(starts[1]);
        const auto running = [&starts] {
            return std::count_if(starts.begin(), starts.end(),
                                 [](const QProcess& start) { return start.state() != QProcess::NotRunning; });
        };
        ASSERT_TRUE(waitFor([&] { return running() < 2; }))
            << "gap " << gapMilliseconds << " ms: both starts still run";
        ASSERT_EQ(running(), 1) << "gap " << gapMilliseconds << " ms";
        QProcess& ended = starts[0].state() == QProcess::NotRunning ? starts[0] : starts[1];
        QProcess& survivor = &ended == &starts[0] ? starts[1] : starts[0];
        EXPECT_EQ(ended.exitStatus(), QProcess::NormalExit) << "gap " << gapMilliseconds << " ms";
        EXPECT_EQ(ended.exitCode(), 0) << "gap " << gapMilliseconds << " ms";

        survivor.terminate();
        EXPECT_TRUE(waitFor([&survivor] { return survivor.state() == QProcess::NotRunning; }))
            << "gap " << gapMilliseconds << " ms";
    }
}

// An instance killed a moment before a start can still hold the bus name
// when the start claims it, and end without answering the start's request:
// the bus then answers that the recipient left without replying. Such a
// start has no instance to hand over to: it becomes the instance and opens
// its own window, instead of ending with nothing on screen. The holder here
// is a connection of the test's own that takes the request and closes, as
// the killed instance's connection does.
TEST_F(Services, AStartWhoseEarlierInstanceEndsWithoutAnsweringBecomesTheInstance) {
    int argc = 1;
    char program[] = "services-test";
    char* argv[] = {program, nullptr};
    QCoreApplication application(argc, argv);
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* holder = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
    ASSERT_NE(holder, nullptr) << error.message;
    dbus_connection_set_exit_on_disconnect(holder, false);
    ASSERT_EQ(dbus_bus_request_name(holder, platform::ServicesEndpoint::kBusName, DBUS_NAME_FLAG_DO_NOT_QUEUE,
                                    &error),
              DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER);

    QProcess start;
    startProgram(start);
    DBusMessage* request = nullptr;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (request == nullptr && start.state() != QProcess::NotRunning &&
           std::chrono::steady_clock::now() < giveUp) {
        dbus_connection_read_write(holder, 50);
        DBusMessage* message = dbus_connection_pop_message(holder);
        if (message != nullptr && dbus_message_get_type(message) == DBUS_MESSAGE_TYPE_METHOD_CALL &&
            dbus_message_has_interface(message, platform::ServicesEndpoint::kInterface)) {
            request = message;
        } else if (message != nullptr) {
            dbus_message_unref(message);
        }
    }
    ASSERT_NE(request, nullptr) << "the start asked nothing of the name's holder";
    EXPECT_STREQ(dbus_message_get_member(request), "Activate");
    dbus_message_unref(request);
    dbus_connection_close(holder);
    dbus_connection_unref(holder);

    const auto holdsTheName = [&start] {
        const QDBusReply<uint> owner = QDBusConnection::sessionBus().interface()->servicePid(
            QString::fromLatin1(platform::ServicesEndpoint::kBusName));
        return owner.isValid() && qint64(owner.value()) == start.processId();
    };
    EXPECT_TRUE(waitFor([&] { return holdsTheName() || start.state() == QProcess::NotRunning; }));
    EXPECT_TRUE(holdsTheName()) << "the start ended with status " << start.exitCode();
    start.terminate();
    EXPECT_TRUE(waitFor([&start] { return start.state() == QProcess::NotRunning; }));
}

}  // namespace
