#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/ChildProcesses.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/SmallFilesystem.h"
#include "tests/support/TempDir.h"

// How the real program ends on a desktop: an X server of the test's own with
// a real window manager (openbox), the program started as a person starts
// it, in a home folder of its own, and driven with xdotool.

namespace {

// How long one step may take on a machine busy with other work; starting
// takes longer than any step.
constexpr int kPatience = 30000;
constexpr int kStartPatience = 3 * kPatience;

const QString kTyped = QStringLiteral("typed at the desk");
const std::string kScreen = "1280x800x24";

// What became of `process`, for a failure's message: whether it still runs
// and what it wrote on standard error. Its end and its output are taken in
// first, as no event loop does that for the test.
std::string fateOf(QProcess& process) {
    process.waitForFinished(0);
    return std::string(process.state() == QProcess::Running ? "runs" : "ended") +
           " and said: " + process.readAllStandardError().toStdString();
}

// What xprop, run in `environment`, says of `window`'s property `name`.
QString propertyOf(const QProcessEnvironment& environment, const QString& window, const QString& name) {
    QProcess property;
    property.setProcessEnvironment(environment);
    property.start(QStringLiteral("xprop"), {QStringLiteral("-id"), window, name});
    property.waitForFinished(kPatience);
    return QString::fromUtf8(property.readAllStandardOutput());
}

// A window manager on the test's X server.
class WindowManager {
public:
    explicit WindowManager(const QProcessEnvironment& environment) : environment_(environment) {
        process_.setProcessEnvironment(environment);
        process_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    }
    ~WindowManager() {
        process_.kill();
        process_.waitForFinished();
    }

    std::string fate() { return fateOf(process_); }

    // Whether it manages windows: it names itself on the root window before
    // it does, so a window of its own making is mapped and framed first. A
    // probe shown is not enough: mapped before the manager took over, it
    // shows unframed, and a window the program maps while the manager is
    // still starting can be left unmanaged and unmapped.
    bool waitUntilReady() const {
        const QDeadlineTimer deadline(kPatience);
        while (!deadline.hasExpired()) {
            QProcess probe;
            probe.setProcessEnvironment(environment_);
            probe.start(QStringLiteral("xmessage"),
                        {QStringLiteral("-name"), QStringLiteral("wm-probe"), QStringLiteral("probe")});
            QProcess search;
            search.setProcessEnvironment(environment_);
            search.start(QStringLiteral("xdotool"),
                         {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                          QStringLiteral("--classname"), QStringLiteral("wm-probe")});
            const bool shown = search.waitForFinished(2000) && search.exitCode() == 0;
            search.kill();
            search.waitForFinished();
            const bool framed =
                shown &&
                isFramed(QString::fromUtf8(search.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0));
            probe.kill();
            probe.waitForFinished();
            if (framed) {
                return true;
            }
        }
        return false;
    }

    // Whether `window` has the frame the manager gives the windows it
    // manages.
    bool isFramed(const QString& window) const {
        return propertyOf(environment_, window, QStringLiteral("_NET_FRAME_EXTENTS"))
            .contains(QLatin1Char('='));
    }

private:
    QProcessEnvironment environment_;
    QProcess process_;
};

// A window's inside on the screen.
struct Place {
    int x = 0;
    int y = 0;
    bool operator==(const Place&) const = default;
};

class DesktopEnd : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"openbox", "xdotool", "xmessage", "xwininfo"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
                GTEST_SKIP() << tool << " is not installed";
            }
        }
        if (server.display().empty()) {
            GTEST_SKIP() << "Xvfb is not installed or did not start";
        }
        environment = QProcessEnvironment::systemEnvironment();
        const QString root = QString::fromStdString(home.path().string());
        environment.insert(QStringLiteral("HOME"), root);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/.local/share"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/.cache"));
        QDir().mkpath(root + QStringLiteral("/run"));
        QFile::setPermissions(root + QStringLiteral("/run"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/run"));
        environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(server.display()));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // An instance of its own, not one that hands over to another test's.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=/nonexistent/scrivloom-test-bus"));
        for (const char* variable : {"WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "SESSION_MANAGER"}) {
            environment.remove(QString::fromLatin1(variable));
        }
        if (::geteuid() == 0) {
            environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        }
        windowManager.emplace(environment);
        ASSERT_TRUE(windowManager->waitUntilReady()) << "openbox did not start managing windows";
    }

    void TearDown() override {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    }

    // Settings the program starts with, as their file holds them.
    void startWithSettings(const QString& entries) {
        const QString folder =
            environment.value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/org.scrivloom.Scrivloom");
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/Defaults.plist"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" +
                   entries.toUtf8() + "</dict>\n</plist>\n");
    }

    // Starts the program and waits for its main window, given the keyboard.
    // Its standard input is empty: a start with --stdin reads it to its end
    // before it shows the window.
    void start(const QStringList& arguments = {}) {
        startUntilFramed(arguments);
        ASSERT_TRUE(xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), mainWindow}));
    }

    // Starts the program and waits for its main window on the screen, without
    // giving it the keyboard: a start that opens with a question keeps the
    // keyboard on the question, and the window manager would not move it.
    void startUntilFramed(const QStringList& arguments = {}) {
        program.setProcessEnvironment(environment);
        program.setStandardInputFile(QProcess::nullDevice());
        program.start(QStringLiteral(SCRIVLOOM_PROGRAM), arguments);
        ASSERT_TRUE(program.waitForStarted());
        mainWindow = windowTitled(QStringLiteral("^Scrivloom$"), kStartPatience);
        ASSERT_FALSE(mainWindow.isEmpty()) << "the main window did not appear; " << desk();
        ASSERT_TRUE(waitUntilFramed(mainWindow)) << desk();
    }

    // What became of the program and of the window manager, for a step's
    // failure: a window manager that ended leaves windows unframed, and
    // keys such as Alt+F4 without effect.
    std::string desk() {
        return "the program " + fateOf(program) + "; the window manager " + windowManager->fate();
    }

    // Runs xdotool with `arguments`; its output, or nothing when it failed.
    std::optional<QString> xdotoolOutput(const QStringList& arguments) const {
        QProcess tool;
        tool.setProcessEnvironment(environment);
        tool.start(QStringLiteral("xdotool"), arguments);
        if (!tool.waitForFinished(kPatience)) {
            tool.kill();
            tool.waitForFinished();
            return std::nullopt;
        }
        if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
            return std::nullopt;
        }
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    }
    bool xdotool(const QStringList& arguments) const { return xdotoolOutput(arguments).has_value(); }

    // The first visible window of the program whose title matches `title`,
    // once there is one; empty when none came.
    QString windowTitled(const QString& title, int patience = kPatience) const {
        // A search fails on a window that goes while it is looked at (the
        // palette closing): it is asked again.
        const QDeadlineTimer deadline(patience);
        while (!deadline.hasExpired()) {
            const auto found =
                xdotoolOutput({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--sync"),
                               QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                               QString::number(program.processId()), QStringLiteral("--name"), title});
            if (found) {
                return found->section(QLatin1Char('\n'), 0, 0);
            }
            QThread::msleep(100);
        }
        return {};
    }

    // What xwininfo says of `window`; empty once it is gone.
    QString windowInfo(const QString& window) const {
        QProcess info;
        info.setProcessEnvironment(environment);
        info.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
        info.waitForFinished(kPatience);
        return QString::fromUtf8(info.readAllStandardOutput());
    }

    bool isViewable(const QString& window) const {
        return windowInfo(window).contains(QStringLiteral("IsViewable"));
    }

    // Whether `window` comes to be shown (or, with `shown` false, hidden or
    // gone) within a step's patience: the program takes in a key or a
    // close in its own time, later on a busy machine.
    bool waitUntilViewable(const QString& window, bool shown = true, int milliseconds = kPatience) const {
        const QDeadlineTimer deadline(milliseconds);
        while (isViewable(window) != shown) {
            if (deadline.hasExpired()) {
                return false;
            }
            QThread::msleep(100);
        }
        return true;
    }

    std::optional<Place> placeOf(const QString& window) const {
        const QString info = windowInfo(window);
        const auto field = [&info](const QString& name) -> std::optional<int> {
            const int at = info.indexOf(name);
            if (at < 0) {
                return std::nullopt;
            }
            return info.mid(at + name.size()).section(QLatin1Char('\n'), 0, 0).trimmed().toInt();
        };
        const auto x = field(QStringLiteral("Absolute upper-left X:"));
        const auto y = field(QStringLiteral("Absolute upper-left Y:"));
        if (!x || !y) {
            return std::nullopt;
        }
        return Place{*x, *y};
    }

    // What xprop says of `window`'s property `name`.
    QString windowProperty(const QString& window, const QString& name) const {
        return propertyOf(environment, window, name);
    }

    // Whether the window manager framed `window`: only then does a key
    // sent to the window reach it, and does Alt+F4 close it.
    bool waitUntilFramed(const QString& window) const {
        const QDeadlineTimer deadline(kPatience);
        while (!deadline.hasExpired()) {
            if (windowManager->isFramed(window)) {
                return true;
            }
            QThread::msleep(100);
        }
        return false;
    }

    // The first visible window of the program that it tells the window
    // manager is of `type` before any other type ("NORMAL": its main window
    // while no other is open, "DIALOG": a question), once there is one;
    // empty when none came. (A question's title is not its name to xdotool.)
    QString windowOfType(const QString& type) const {
        const QString wanted = QStringLiteral("= _NET_WM_WINDOW_TYPE_") + type;
        const QDeadlineTimer deadline(kPatience);
        while (!deadline.hasExpired()) {
            const QString found =
                xdotoolOutput({QStringLiteral("search"), QStringLiteral("--all"),
                               QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                               QString::number(program.processId()), QStringLiteral("--name"), QString()})
                    .value_or(QString());
            for (const QString& window : found.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                const QString types = windowProperty(window, QStringLiteral("_NET_WM_WINDOW_TYPE")).trimmed();
                if (types.endsWith(wanted) || types.contains(wanted + QLatin1Char(','))) {
                    return window;
                }
            }
            QThread::msleep(100);
        }
        return {};
    }

    // Keys to the window `window`, given the keyboard first.
    bool keysTo(const QString& window, const QStringList& keys) const {
        return xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}) &&
               xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("80")} +
                       keys);
    }

    bool typeInto(const QString& window, const QString& text) const {
        return xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}) &&
               xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text});
    }

    // Runs the palette's command named `name` on the main window, typed
    // once the palette is there to take it.
    bool runFromPalette(const QString& name) const {
        if (!keysTo(mainWindow, {QStringLiteral("ctrl+k")})) {
            return false;
        }
        const QString palette = windowTitled(QStringLiteral("^Commands"));
        return !palette.isEmpty() &&
               xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), name}) &&
               xdotool({QStringLiteral("sleep"), QStringLiteral("0.5"), QStringLiteral("key"),
                        QStringLiteral("Return")});
    }

    // Opens the main window's menu that `opening` opens and chooses its last
    // item (the selection wraps around from the first).
    bool chooseLastMenuItem(const QString& opening) const {
        return keysTo(mainWindow, {opening}) &&
               xdotool({QStringLiteral("sleep"), QStringLiteral("0.5"), QStringLiteral("key"),
                        QStringLiteral("Up"), QStringLiteral("Return")});
    }

    // Whether the program ended within `milliseconds`.
    bool ended(int milliseconds = kPatience) { return program.waitForFinished(milliseconds); }

    QString noteFolder() const {
        return environment.value(QStringLiteral("XDG_DATA_HOME")) +
               QStringLiteral("/org.scrivloom.Scrivloom");
    }
    QString noteText() const {
        QFile file(noteFolder() + QStringLiteral("/text.txt"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll())
                                              : QStringLiteral("<no note file>");
    }
    // The next start begins with an empty note.
    void forgetNote() const { QDir(noteFolder()).removeRecursively(); }

    // Moves the program to a display of its own, `display`, with a window
    // manager on it: one that the test kills under it.
    void useDisplay(const support::PrivateXServer& display) {
        environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display.display()));
        windowManager.emplace(environment);
    }

    // A screen as large as a laptop's, where the window manager has room to
    // place a window elsewhere.
    support::PrivateXServer server{kScreen};
    support::TempDir home;
    QProcessEnvironment environment;
    std::optional<WindowManager> windowManager;
    QProcess program;
    QString mainWindow;
};

// Without a hot key, closing the main window ends the program, whatever
// other window of it is open: the note typed is saved, and no process is
// left running with a window that cannot reach the note, or with none.
TEST_F(DesktopEnd, ClosingTheMainWindowEndsTheProgramWithItsOtherWindows) {
    const struct {
        const char* name;
        // Opens the other window from the main one.
        std::function<bool()> open;
        QString title;
    } rows[] = {
        {"Markdown Preview", [this] { return runFromPalette(QStringLiteral("Markdown Preview")); },
         QStringLiteral("^Preview")},
        {"Settings", [this] { return keysTo(mainWindow, {QStringLiteral("ctrl+comma")}); },
         QStringLiteral("^Settings$")},
        {"About, the last item of Help", [this] { return chooseLastMenuItem(QStringLiteral("alt+h")); },
         QStringLiteral("^About Scrivloom")},
        {"the pipeline editor, the last item of Window",
         [this] { return chooseLastMenuItem(QStringLiteral("alt+w")); }, QStringLiteral("^Pipeline")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        forgetNote();
        start();
        ASSERT_TRUE(typeInto(mainWindow, kTyped));
        ASSERT_TRUE(row.open());
        const QString other = windowTitled(row.title);
        ASSERT_FALSE(other.isEmpty()) << "the window did not open";
        ASSERT_TRUE(waitUntilFramed(other));

        ASSERT_TRUE(keysTo(mainWindow, {QStringLiteral("alt+F4")}));

        EXPECT_TRUE(ended()) << "the program still runs, its other window "
                             << (isViewable(other) ? "shown" : "gone");
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_EQ(noteText(), kTyped);
        TearDown();
    }
}

// With a hot key bound, closing the main window only hides it, and the hot
// key brings it back where it was, though the window manager would place
// it elsewhere now that the preview is open beside it. Closing the
// program's other windows after it ends nothing: the hot key still works.
TEST_F(DesktopEnd, WithAHotKeyTheClosedMainWindowComesBackWhereItWas) {
    startWithSettings(QStringLiteral("<key>kShowShortcut</key>\n<string>Ctrl+Alt+Shift+J</string>\n"));
    start();
    const auto before = placeOf(mainWindow);
    ASSERT_TRUE(before);
    ASSERT_TRUE(runFromPalette(QStringLiteral("Markdown Preview")));
    const QString preview = windowTitled(QStringLiteral("^Preview"));
    ASSERT_FALSE(preview.isEmpty()) << "Markdown Preview did not open";
    ASSERT_TRUE(waitUntilFramed(preview));
    const auto bringBack = [this] {
        if (!xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+shift+j")})) {
            return false;
        }
        return waitUntilViewable(mainWindow) && waitUntilFramed(mainWindow);
    };

    ASSERT_TRUE(keysTo(mainWindow, {QStringLiteral("alt+F4")}));
    ASSERT_TRUE(waitUntilViewable(mainWindow, false)) << "closing the main window left it shown; " << desk();
    ASSERT_FALSE(ended(2000)) << "closing the main window ended the program";
    ASSERT_TRUE(bringBack()) << "the hot key did not bring the main window back";
    const auto after = placeOf(mainWindow);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->x, before->x);
    EXPECT_EQ(after->y, before->y);

    // Each close is taken in before the next key: the hot key must not
    // overtake them.
    ASSERT_TRUE(keysTo(mainWindow, {QStringLiteral("alt+F4")}));
    ASSERT_TRUE(waitUntilViewable(mainWindow, false)) << "closing the main window left it shown; " << desk();
    ASSERT_TRUE(keysTo(preview, {QStringLiteral("alt+F4")}));
    ASSERT_TRUE(waitUntilViewable(preview, false)) << "closing the preview left it shown; " << desk();
    ASSERT_FALSE(ended(2000)) << "closing the last window shown ended the program, and the hot key with it";
    EXPECT_TRUE(bringBack()) << "the hot key did not bring the main window back";
}

// A quit while the note cannot be saved asks what becomes of it, and the
// question is a way back to the note as well as out of the program: Escape
// and its close (Alt+F4 on it, as its ✕) go back to the note, which takes
// keys again with nothing lost. Once room is made, the editor's next try
// saves the note, the question goes and the quit asked for goes on.
TEST_F(DesktopEnd, TheQuestionOfANoteNotSavedTakesNoKeysAndGoesOnceTheNoteIsSaved) {
    // A folder where the note file should be: no save writes it, not even
    // one made as root.
    const std::filesystem::path noteFile = home / "notes" / "note.txt";
    ASSERT_TRUE(std::filesystem::create_directories(noteFile));
    startWithSettings(QStringLiteral("<key>customFilePath</key>\n<string>") +
                      QString::fromStdString(noteFile.string()) + QStringLiteral("</string>\n"));
    startUntilFramed();
    // The folder is said at the start in the window's bar, which takes no
    // keys: no dialog stands between the person and the note.
    EXPECT_TRUE(windowOfType(QStringLiteral("DIALOG")).isEmpty()) << "a dialog took the keys; " << desk();
    QString typed = kTyped;
    ASSERT_TRUE(typeInto(mainWindow, typed));

    // The question comes once the quit's save failed, in the window's bar:
    // the window is there with the note, and what is typed goes on into it.
    ASSERT_TRUE(keysTo(mainWindow, {QStringLiteral("ctrl+q")}));
    ASSERT_FALSE(ended(3000)) << "the quit ended with the note unsaved";
    EXPECT_TRUE(windowOfType(QStringLiteral("DIALOG")).isEmpty()) << "the question took the keys; " << desk();
    mainWindow = windowOfType(QStringLiteral("NORMAL"));
    ASSERT_FALSE(mainWindow.isEmpty()) << "the note's window is not shown while the quit asks; " << desk();
    const QString more = QStringLiteral(" and while it asks");
    ASSERT_TRUE(typeInto(mainWindow, more));
    typed += more;

    ASSERT_TRUE(std::filesystem::remove(noteFile));

    // Saves that failed are tried again less and less often, up to once a
    // minute.
    EXPECT_TRUE(ended(60000 + kPatience)) << "the note can be saved, yet the quit asked for never went on";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(support::readFile(noteFile), typed.toStdString());
}

// The display going away (the X server killed under the program) ends the
// program, but not before what a quit keeps is kept: the note typed a moment
// before is in its file, and text edited from standard input goes back on
// standard output.
TEST_F(DesktopEnd, TheDisplayGoingAwayKeepsWhatWasTyped) {
    const struct {
        const char* name;
        QStringList arguments;
    } rows[] = {
        {"the note", {}},
        {"standard input", {QStringLiteral("--stdin")}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        forgetNote();
        support::PrivateXServer display(kScreen);
        ASSERT_FALSE(display.display().empty());
        // The fixture's own display goes unused here.
        useDisplay(display);
        ASSERT_TRUE(windowManager->waitUntilReady());
        start(row.arguments);
        ASSERT_TRUE(typeInto(mainWindow, kTyped));
        QThread::msleep(1000);

        display.kill();

        ASSERT_TRUE(ended()) << "the program still runs without its display";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "ended by a signal";
        if (row.arguments.isEmpty()) {
            EXPECT_EQ(noteText(), kTyped);
        } else {
            EXPECT_EQ(QString::fromUtf8(program.readAllStandardOutput()), kTyped + QLatin1Char('\n'));
        }
        TearDown();
    }
}

// A script runs in a runner of its own, which ends with the program however
// the program ends, even while its script would spin for an hour more:
// when the program is killed outright, and when its display goes away.
TEST_F(DesktopEnd, AScriptStillRunningEndsWithTheProgramHoweverTheProgramEnds) {
    const struct {
        const char* name;
        // Ends the program, which runs on `display`.
        std::function<void(QProcess&, support::PrivateXServer&)> end;
    } rows[] = {
        {"the program killed", [](QProcess& program, support::PrivateXServer&) { program.kill(); }},
        {"the display gone", [](QProcess&, support::PrivateXServer& display) { display.kill(); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        forgetNote();
        startWithSettings(QStringLiteral("<key>scriptTimeLimit</key>\n<real>3600</real>\n"));
        const QString scripts = noteFolder() + QStringLiteral("/scripts");
        ASSERT_TRUE(QDir().mkpath(scripts));
        support::writeFile((scripts + QStringLiteral("/Spin Forever.js")).toStdString(), "for (;;) {}\n");
        support::PrivateXServer display(kScreen);
        ASSERT_FALSE(display.display().empty());
        environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display.display()));
        windowManager.emplace(environment);
        ASSERT_TRUE(windowManager->waitUntilReady());
        start();
        ASSERT_TRUE(typeInto(mainWindow, kTyped));
        ASSERT_TRUE(runFromPalette(QStringLiteral("Spin Forever")));
        // Found once it runs the script, past reading its request: ended
        // earlier, it would end by itself, its request cut short.
        const std::optional<pid_t> runner =
            support::runningChild(pid_t(program.processId()), "scrivloom-script-runner",
                                  std::chrono::seconds(1), std::chrono::milliseconds(kPatience));
        ASSERT_TRUE(runner) << "the script did not start; " << desk();

        row.end(program, display);

        ASSERT_TRUE(ended()) << "the program still runs";
        if (!support::endsWithin(*runner, std::chrono::milliseconds(kPatience))) {
            ADD_FAILURE() << "the script runner still runs without the program";
            ::kill(*runner, SIGKILL);
        }
        TearDown();
    }
}

// A logout, a service manager's stop or Ctrl+C in a terminal asks for the
// quit with a signal, and follows it, unanswered, with the same signal or
// SIGKILL. While the note cannot be saved, the text is kept before the
// quit's question is asked, which says where; the next start says it too.
// The question waits in the window's bar, and the copy follows what is
// typed meanwhile.
TEST_F(DesktopEnd, ASignalToQuitKeepsANoteItsFileWouldNotTakeBeforeItAsks) {
    namespace fs = std::filesystem;
    const fs::path notes = noteFolder().toStdString();
    const auto copies = [&notes] {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(notes)) {
            if (entry.path().filename().string().starts_with("text.txt.unsent-")) {
                found.push_back(entry.path());
            }
        }
        std::sort(found.begin(), found.end());
        return found;
    };
    const struct {
        const char* name;
        int signal;
    } rows[] = {
        {"a termination", SIGTERM},
        {"a hang-up", SIGHUP},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        forgetNote();
        fs::create_directories(notes);
        // Sparse: its size is over a note's limit, not the room it takes.
        std::ofstream(notes / "text.txt").put('x');
        fs::resize_file(notes / "text.txt", 100'000'001);
        start();
        ASSERT_TRUE(typeInto(mainWindow, kTyped));
        const auto pid = static_cast<pid_t>(program.processId());

        ASSERT_EQ(::kill(pid, row.signal), 0);
        ASSERT_FALSE(ended(2000)) << "the signal ended the program before it asked";
        std::vector<fs::path> kept = copies();
        ASSERT_EQ(kept.size(), 1u) << "the text is in no file while the question waits";
        EXPECT_EQ(support::readFile(kept[0]), kTyped.toStdString());
        // Asked in the window's bar: no window the person did not open
        // takes the keys, and the copy follows what is typed meanwhile (the
        // kill a session's end sends after its signal may come before any
        // answer).
        EXPECT_TRUE(windowOfType(QStringLiteral("DIALOG")).isEmpty())
            << "the question took the keys; " << desk();
        mainWindow = windowOfType(QStringLiteral("NORMAL"));
        ASSERT_FALSE(mainWindow.isEmpty()) << "the note's window is not shown; " << desk();
        const QString more = QStringLiteral(" second typing");
        ASSERT_TRUE(typeInto(mainWindow, more));
        const std::string all = (kTyped + more).toStdString();
        const QDeadlineTimer deadline(kPatience);
        while (support::readFile(kept[0]) != all && !deadline.hasExpired()) {
            QThread::msleep(100);
        }
        EXPECT_EQ(support::readFile(kept[0]), all)
            << "the copy missed what was typed while the question waited";

        // Unanswered, the same signal again ends the program, the copy kept.
        ASSERT_EQ(::kill(pid, row.signal), 0);
        ASSERT_TRUE(ended()) << "the second signal did not end the program";
        EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(copies(), kept);
        EXPECT_EQ(support::readFile(kept[0]), all);

        // The note file over the limit is said on a bar; the next start's only
        // question is the copy's.
        TearDown();
        fs::remove(notes / "text.txt");
        startUntilFramed();
        // Said in the window's bar, which takes no keys.
        EXPECT_TRUE(windowOfType(QStringLiteral("DIALOG")).isEmpty())
            << "the next start's notice of the copy took the keys";
        TearDown();
    }
}

// A signal asks for the quit while the person types on: the note's window
// stays on show through the quit's save, so the keys typed just after the
// signal reach the note. When the save fails, the quit keeps the text and
// asks; the copy holds every key typed, before the signal and after it.
TEST_F(DesktopEnd, KeysTypedJustAfterASignalToQuitReachTheNoteWhoseSaveFails) {
    namespace fs = std::filesystem;
    const fs::path notes = noteFolder().toStdString();
    const struct {
        const char* name;
        // Keeps the saves from writing the note file.
        std::function<void()> block;
    } rows[] = {
        {"a file over the limit in the note's place",
         [&notes] {
             fs::create_directories(notes);
             // Sparse: its size is over a note's limit, not the room it takes.
             std::ofstream(notes / "text.txt").put('x');
             fs::resize_file(notes / "text.txt", 100'000'001);
         }},
        {"a folder in the note's place",
         [this] {
             // No save writes it, not even one made as root.
             const fs::path noteFile = home / "notes" / "note.txt";
             fs::create_directories(noteFile);
             startWithSettings(QStringLiteral("<key>customFilePath</key>\n<string>") +
                               QString::fromStdString(noteFile.string()) + QStringLiteral("</string>\n"));
         }},
    };
    // What the copies kept of the note hold, one a line.
    const auto copies = [this] {
        std::string held;
        for (const auto& entry : fs::recursive_directory_iterator(home.path())) {
            if (entry.path().filename().string().find(".unsent-") != std::string::npos) {
                held += support::readFile(entry.path()) + "\n";
            }
        }
        return held;
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        forgetNote();
        fs::remove_all(home / "notes");
        row.block();
        start();
        ASSERT_TRUE(typeInto(mainWindow, kTyped));

        ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
        // Typed on at once, wherever the keyboard goes, as a person who did
        // not see the signal come.
        const QString more = QStringLiteral(" typed on");
        ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), more}));

        ASSERT_FALSE(ended(2000)) << "the signal ended the program before it asked";
        const std::string all = (kTyped + more).toStdString();
        const QDeadlineTimer deadline(kPatience);
        while (copies() != all + "\n" && !deadline.hasExpired()) {
            QThread::msleep(100);
        }
        EXPECT_EQ(copies(), all + "\n") << "the copies kept do not hold every key typed; " << desk();
        TearDown();
    }
}

// What keeps the note's saves from writing its file.
enum class Blocker {
    // A file too large for a note stands in its place from the start.
    FileOverTheLimit,
    // The note's folder is full (a small memory disk filled up; where this
    // process may not mount one, a folder it may not write, which keeps a
    // process that is not root out as a full disk would).
    FullFolder,
};

class DisplayEndWithoutSaves : public DesktopEnd, public ::testing::WithParamInterface<Blocker> {};

// The display going away while the note cannot be saved ends the program
// with no window left to ask what becomes of the text: it is kept in the
// first folder that takes it (beside the note, else the settings' folder),
// standard error says where, and so does the next start's window.
TEST_P(DisplayEndWithoutSaves, KeepsTheTypedTextWhereItCanAndSaysWhere) {
    namespace fs = std::filesystem;
    const fs::path notes = noteFolder().toStdString();
    const fs::path settings =
        (environment.value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/org.scrivloom.Scrivloom"))
            .toStdString();
    fs::create_directories(notes);
    std::optional<support::SmallFilesystem> disk;
    fs::path keptIn = notes;
    if (GetParam() == Blocker::FileOverTheLimit) {
        // Sparse: its size is over the limit, not the room it takes.
        std::ofstream(notes / "text.txt").put('x');
        fs::resize_file(notes / "text.txt", 100'000'001);
    } else {
        disk.emplace(notes, 256 * 1024);
        if (!disk->mounted() && ::geteuid() == 0) {
            GTEST_SKIP() << "this process may not mount a small disk, and as root no folder keeps it out";
        }
        keptIn = settings;
    }
    support::PrivateXServer display(kScreen);
    ASSERT_FALSE(display.display().empty());
    useDisplay(display);
    ASSERT_TRUE(windowManager->waitUntilReady());
    start();
    if (disk && disk->mounted()) {
        ASSERT_TRUE(disk->fill(notes / "filler"));
    } else if (disk) {
        fs::permissions(notes, fs::perms::owner_read | fs::perms::owner_exec);
    }
    ASSERT_TRUE(typeInto(mainWindow, kTyped));
    // The keys before it are taken in once the settings window opens.
    ASSERT_TRUE(keysTo(mainWindow, {QStringLiteral("ctrl+comma")}));
    ASSERT_FALSE(windowTitled(QStringLiteral("^Settings$")).isEmpty()) << desk();

    display.kill();

    ASSERT_TRUE(ended()) << "the program still runs without its display";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "ended by a signal";
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    if (disk && !disk->mounted()) {
        fs::permissions(notes, fs::perms::owner_all);
    }
    std::vector<fs::path> copies;
    for (const fs::path& folder : {notes, settings}) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().filename().string().starts_with("text.txt.unsent-")) {
                copies.push_back(entry.path());
            }
        }
    }
    ASSERT_EQ(copies.size(), 1u) << "the typed text is in no file, or in more than one; the program said: "
                                 << errors.toStdString();
    EXPECT_EQ(copies[0].parent_path(), keptIn);
    EXPECT_EQ(support::readFile(copies[0]), kTyped.toStdString());
    EXPECT_TRUE(errors.contains(QString::fromStdString(copies[0].string())))
        << "standard error does not say where: " << errors.toStdString();
    // Listed for the next start, which tells it until the person dismisses it.
    EXPECT_NE(support::readFile(settings / "Defaults.plist").find(copies[0].string()), std::string::npos)
        << "the copy is not listed for the next start";

    // The next start says it on its window.
    TearDown();
    support::PrivateXServer nextDisplay(kScreen);
    ASSERT_FALSE(nextDisplay.display().empty());
    useDisplay(nextDisplay);
    ASSERT_TRUE(windowManager->waitUntilReady());
    startUntilFramed();
    // Said in the window's bar, which takes no keys.
    EXPECT_TRUE(windowOfType(QStringLiteral("DIALOG")).isEmpty())
        << "the next start's notice of the copy took the keys";
    // Told, not dismissed: still listed for the start after this one.
    TearDown();
    EXPECT_NE(support::readFile(settings / "Defaults.plist").find(copies[0].string()), std::string::npos)
        << "the copy left the list before the person dismissed its notice";
}

INSTANTIATE_TEST_SUITE_P(EachBlocker, DisplayEndWithoutSaves,
                         ::testing::Values(Blocker::FileOverTheLimit, Blocker::FullFolder),
                         [](const ::testing::TestParamInfo<Blocker>& blocker) {
                             return blocker.param == Blocker::FileOverTheLimit ? "FileOverTheLimit"
                                                                               : "FullFolder";
                         });

}  // namespace
