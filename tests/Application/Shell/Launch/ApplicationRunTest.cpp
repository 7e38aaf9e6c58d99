#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <QWheelEvent>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "Application/AI/ParleyKey.h"
#include "Application/Commands/Command.h"
#include "Application/Commands/CommandHistory.h"
#include "Application/Commands/RunRecords.h"
#include "Application/Editor/LineNumbersRulerView.h"
#include "Application/Editor/Note.h"
#include "Application/Editor/NoteInfoViewController.h"
#include "Application/Editor/NoteTextView.h"
#include "Application/Editor/SaveFailureBar.h"
#include "Application/Editor/TextFileURL.h"
#include "Application/Integrations/ReviewSheet.h"
#include "Application/Shell/ActionTable.h"
#include "Application/Shell/AppDelegate.h"
#include "Application/Shell/ApplicationMain.h"
#include "Application/Shell/CommandPickerWindowController.h"
#include "Application/Shell/CommandRunner.h"
#include "Application/Shell/GlobalSpinnerView.h"
#include "Application/Shell/InputSheet.h"
#include "Application/Shell/MainMenu.h"
#include "Application/Shell/MainWindow.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/ApplicationControl.h"
#include "Platform/AppKit/Bundle.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/AppKit/SoundPlayer.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/UserDefaults.h"
#include "tests/Application/Shell/RunningApplication.h"
#include "tests/support/AITestEnvironment.h"
#include "tests/support/DrawnText.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/PrivateXServer.h"

namespace {

// The menu that shows `item`: the items are the registries' actions, which
// no menu owns.
QMenu* menuOf(const QAction* item) {
    for (QObject* shown : item->associatedObjects()) {
        if (auto* menu = qobject_cast<QMenu*>(shown)) {
            return menu;
        }
    }
    return nullptr;
}

using scrivloom::AppDelegate;
using scrivloom::MainWindow;

using shelltest::runApplication;
using shelltest::SilentSounds;
using shelltest::startOffscreen;

QString noteFileText() {
    QFile file(scrivloom::Constants::textFileURL().toLocalFile());
    if (!file.open(QIODevice::ReadOnly)) {
        return QStringLiteral("<unreadable>");
    }
    return QString::fromUtf8(file.readAll());
}

const scrivloom::Action& actionNamed(const QString& paletteName) {
    for (const auto& action : scrivloom::actionTable()) {
        if (action.paletteName == paletteName) {
            return action;
        }
    }
    throw std::runtime_error("no action named " + paletteName.toStdString());
}

// Points the hot keys at the private X display of a test. Answers why the test
// cannot run here, or nothing when the display is ready.
std::string useHotKeyDisplay(const support::PrivateXServer& server) {
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        return "xdotool is not installed";
    }
    if (server.display().empty()) {
        return "Xvfb is not installed or did not start";
    }
    setenv("DISPLAY", server.display().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("XDG_SESSION_TYPE");
    // The binder is made on first use for the display of that moment.
    platform::HotKeyBinder::setShared(nullptr);
    return {};
}

// Answers every question with "Quit Anyway" (when the note could not be
// saved), else with its last button, and keeps what was asked.
class QuittingAnyway : public platform::AlertPresenter {
public:
    int runModal(const platform::Alert& alert) override {
        asked.append(alert.messageText);
        const qsizetype quit = alert.buttons.indexOf(QStringLiteral("Quit Anyway"));
        return int(quit >= 0 ? quit : alert.buttons.size() - 1);
    }
    // A notice is shown without a completion.
    void beginSheet(const platform::Alert& alert, QWidget*, std::function<void(int)> completion) override {
        const int answer = runModal(alert);
        if (completion) {
            completion(answer);
        }
    }
    // Answered at once: no sheet stays to be ended.
    void endSheet(QWidget*) override {}

    QStringList asked;
};

// What a run of the real program left behind.
struct ProgramRun {
    // The exit code, or -1 when the program did not exit by itself.
    int status = -1;
    QByteArray output;
    QByteArray errors;
};

// Runs the real program offscreen with `arguments` and `input` on its
// standard input, without the environment variables named in `unset` and
// with those of `set`.
ProgramRun runProgram(const QStringList& arguments, const QByteArray& input = {},
                      const QStringList& unset = {}, const std::map<QString, QString>& set = {}) {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const QString& variable : unset) {
        environment.remove(variable);
    }
    for (const auto& [variable, value] : set) {
        environment.insert(variable, value);
    }
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(SCRIVLOOM_PROGRAM), arguments);
    program.write(input);
    program.closeWriteChannel();
    ProgramRun run;
    if (!program.waitForFinished(120000)) {
        program.kill();
        program.waitForFinished();
        return run;
    }
    if (program.exitStatus() == QProcess::NormalExit) {
        run.status = program.exitCode();
    }
    run.output = program.readAllStandardOutput();
    run.errors = program.readAllStandardError();
    return run;
}

class ApplicationRun : public ::testing::Test {
protected:
    void SetUp() override {
        // Each run is an instance of its own: on a desktop's session bus,
        // runs of parallel tests would hand their files to one another.
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/scrivloom-test-bus", 1);
        platform::Bundle::setResourceDirectory(QStringLiteral(SCRIVLOOM_RESOURCES_DIR));
        platform::SoundPlayer::setCurrent(sounds);
    }

    std::shared_ptr<SilentSounds> sounds = std::make_shared<SilentSounds>();
};

TEST_F(ApplicationRun, SortAscendingFromTheMenuSortsTheNoteAndTheNoteIsSavedAtQuit) {
    const std::string counter = "command_run_Sort Ascending";
    const std::int64_t countBefore = platform::UserDefaults::standard().integerForKey(counter);
    QString sorted;
    std::vector<scrivloom::Command::RevertInfo> history;

    const int status = runApplication([&](AppDelegate&, MainWindow& window) {
        auto* view = window.textEditorViewController().textView();
        view->note().replaceWhole(QStringLiteral("pear\napple\nfig"));
        QAction* item = scrivloom::menuItem(*window.windowController().menuBar(),
                                            actionNamed(QStringLiteral("Sort Ascending")).selector);
        ASSERT_NE(item, nullptr);
        item->trigger();
        sorted = view->note().text();
        history = scrivloom::commandHistory();
    });

    EXPECT_EQ(status, 0);
    EXPECT_EQ(sorted, QStringLiteral("apple\nfig\npear"));
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].name, QStringLiteral("The Beginning"));
    EXPECT_EQ(history[0].text, QStringLiteral("pear\napple\nfig"));
    EXPECT_EQ(history[1].name, QStringLiteral("Sort Ascending"));
    EXPECT_EQ(history[1].text, QStringLiteral("apple\nfig\npear"));
    EXPECT_TRUE(history[1].success);
    EXPECT_EQ(platform::UserDefaults::standard().integerForKey(counter), countBefore + 1);
    EXPECT_EQ(sounds->played, std::vector<QString>{QStringLiteral("Frog")});
    EXPECT_EQ(noteFileText(), QStringLiteral("apple\nfig\npear"));
}

// A prompt (or dialog) that the person cancels is no failure: for every
// command that asks first, the cancel says nothing (no alert, no sound),
// counts no run (the counter lifts a command in the palette), leaves no
// history entry, and gives the note back as it was, editable.
TEST_F(ApplicationRun, CancellingAnyPromptIsSilentUncountedAndLeavesNoHistoryEntry) {
    struct Outcome {
        std::string selector;
        bool asked = false;
        bool alert = true;
        int countBefore = 0;
        int countAfter = -1;
        std::size_t historyBefore = 0;
        std::size_t historyAfter = 99;
        bool pending = true;
        bool readOnly = true;
        QString note;
        std::size_t sounds = 99;
    };
    std::vector<Outcome> outcomes;
    const QString note = QStringLiteral("https://example.com/?utm_source=feed 12\nsecond line");

    runApplication([&](AppDelegate& delegate, MainWindow& window) {
        auto* view = window.textEditorViewController().textView();
        view->note().replaceWhole(note);
        const auto visibleDialogs = [] {
            std::vector<QDialog*> shown;
            for (QWidget* widget : QApplication::allWidgets()) {
                if (auto* dialog = qobject_cast<QDialog*>(widget); dialog != nullptr && dialog->isVisible()) {
                    shown.push_back(dialog);
                }
            }
            return shown;
        };
        for (const auto& action : scrivloom::actionTable()) {
            if (!action.opensPrompt) {
                continue;
            }
            Outcome outcome;
            outcome.selector = action.selector;
            const std::shared_ptr<scrivloom::Command> counted = action.makeCommand();
            outcome.countBefore = scrivloom::RunRecords::runCount(*counted);
            outcome.historyBefore = scrivloom::commandHistory().size();
            sounds->played.clear();
            QAction* item = scrivloom::menuItem(*window.windowController().menuBar(), action.selector);
            ASSERT_NE(item, nullptr) << action.selector;
            item->trigger();
            for (QDialog* asking : visibleDialogs()) {
                outcome.asked = true;
                asking->reject();
            }
            platform::MainLoop::runUntil([] { return false; }, 0);
            const auto after = visibleDialogs();
            outcome.alert = std::any_of(after.begin(), after.end(), [](QDialog* dialog) {
                return qobject_cast<QMessageBox*>(dialog) != nullptr;
            });
            for (QDialog* left : after) {
                left->reject();
            }
            outcome.countAfter = scrivloom::RunRecords::runCount(*counted);
            outcome.historyAfter = scrivloom::commandHistory().size();
            outcome.pending = delegate.runner().isRunPending();
            outcome.readOnly = view->isReadOnly();
            outcome.note = view->note().text();
            outcome.sounds = sounds->played.size();
            outcomes.push_back(outcome);
        }
    });

    EXPECT_GE(outcomes.size(), 20U);
    for (const Outcome& outcome : outcomes) {
        const std::string& name = outcome.selector;
        EXPECT_TRUE(outcome.asked) << name;
        EXPECT_FALSE(outcome.alert) << name;
        EXPECT_EQ(outcome.countAfter, outcome.countBefore) << name;
        EXPECT_EQ(outcome.historyAfter, outcome.historyBefore) << name;
        EXPECT_FALSE(outcome.pending) << name;
        EXPECT_FALSE(outcome.readOnly) << name;
        EXPECT_EQ(outcome.note, note) << name;
        EXPECT_EQ(outcome.sounds, 0U) << name;
    }
}

// A run under way ends at once when the person presses Escape in the window
// or clicks the busy indicator, here an answer that trickles in and would
// keep the run until its deadline. The note stays as it was, the editor
// takes typing again, the indicator stops, the request's transfer ends, and
// the run's history entry holds no text (a quiet run counts as done). With
// no run under way Escape is left to the window's other uses.
TEST_F(ApplicationRun, EscapeOrAClickOnTheBusyIndicatorCancelsTheRunUnderWay) {
    support::AITestEnvironment ai;
    ASSERT_TRUE(scrivloom::setParleyKey("sk-user"));
    struct Outcome {
        std::string cancel;
        bool escapeEnabledBefore = true;
        bool escapeEnabledDuring = false;
        bool readOnlyDuring = false;
        bool pendingAfterCancel = true;
        bool readOnlyAfterCancel = true;
        bool spinningAfterCancel = true;
        bool transferEnded = false;
        std::optional<scrivloom::Command::RevertInfo> entry;
        QString note;
    };
    std::vector<Outcome> outcomes;

    runApplication([&](AppDelegate& delegate, MainWindow& window) {
        auto* view = window.textEditorViewController().textView();
        view->note().replaceWhole(QStringLiteral("the note"));
        QAction* escape = nullptr;
        for (QAction* action : window.windowController().QWidget::actions()) {
            if (action->shortcut() == QKeySequence(Qt::Key_Escape)) {
                escape = action;
            }
        }
        ASSERT_NE(escape, nullptr);
        scrivloom::GlobalSpinnerView* spinner = window.windowController().spinner();
        const std::pair<const char*, std::function<void()>> cancels[] = {
            {"Escape", [escape] { escape->trigger(); }},
            {"a click on the indicator",
             [spinner] {
                 const QPointF centre = QRectF(spinner->rect()).center();
                 QMouseEvent click(QEvent::MouseButtonRelease, centre, spinner->mapToGlobal(centre),
                                   Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
                 QApplication::sendEvent(spinner, &click);
             }},
        };
        for (const auto& [cancelName, cancel] : cancels) {
            Outcome outcome;
            outcome.cancel = cancelName;
            outcome.escapeEnabledBefore = escape->isEnabled();
            const auto trickling = ai.service.trickle("/v1/chat/completions");
            delegate.perform("RunParleySummarizeText:");
            ASSERT_TRUE(platform::MainLoop::runUntil([&] { return trickling->answering.load(); }, 60.0))
                << cancelName;
            outcome.escapeEnabledDuring = escape->isEnabled();
            outcome.readOnlyDuring = view->isReadOnly();
            // The indicator spins at once, so that it can be clicked.
            scrivloom::GlobalSpinner::start(true);
            cancel();
            outcome.pendingAfterCancel = delegate.runner().isRunPending();
            outcome.readOnlyAfterCancel = view->isReadOnly();
            scrivloom::GlobalSpinner::stop();
            outcome.spinningAfterCancel = spinner->isAnimating();
            outcome.entry = scrivloom::commandHistory().back();
            outcome.note = view->note().text();
            outcome.transferEnded =
                platform::MainLoop::runUntil([&] { return trickling->clientLeft.load(); }, 60.0);
            outcomes.push_back(outcome);
        }
    });

    ASSERT_EQ(outcomes.size(), 2U);
    for (const Outcome& outcome : outcomes) {
        EXPECT_FALSE(outcome.escapeEnabledBefore) << outcome.cancel;
        EXPECT_TRUE(outcome.escapeEnabledDuring) << outcome.cancel;
        EXPECT_TRUE(outcome.readOnlyDuring) << outcome.cancel;
        EXPECT_FALSE(outcome.pendingAfterCancel) << outcome.cancel;
        EXPECT_FALSE(outcome.readOnlyAfterCancel) << outcome.cancel;
        EXPECT_FALSE(outcome.spinningAfterCancel) << outcome.cancel;
        ASSERT_TRUE(outcome.entry.has_value());
        EXPECT_EQ(outcome.entry->name, QStringLiteral("Summarize text using AI")) << outcome.cancel;
        EXPECT_EQ(outcome.entry->text, std::nullopt) << outcome.cancel;
        EXPECT_TRUE(outcome.entry->success) << outcome.cancel;
        EXPECT_EQ(outcome.note, QStringLiteral("the note")) << outcome.cancel;
        EXPECT_TRUE(outcome.transferEnded) << outcome.cancel;
    }
}

// A run that nothing can stop until it ends by itself (a transform of the
// whole note, say): it starts, and ends only when its test says so.
class HeldRun : public scrivloom::Command {
public:
    QString name() const override { return QStringLiteral("Held Run"); }
    void run(Completion completion) override {
        willRun();
        end = std::move(completion);
    }
    Completion end;
};

// Typing refused during a run tells the person to press Escape, and the busy
// indicator's tip offers a click, only while the run under way can be
// cancelled: promising a cancel that does nothing would leave them pressing
// Escape at a window that ignores it.
TEST_F(ApplicationRun, TheCancelHintsShowOnlyWhileTheRunCanBeCancelled) {
    support::AITestEnvironment ai;
    ASSERT_TRUE(scrivloom::setParleyKey("sk-user"));
    struct Seen {
        bool cancellable = false;
        bool notice = false;
        bool tip = false;
        bool hand = false;
    };
    Seen held;
    Seen request;

    runApplication([&](AppDelegate& delegate, MainWindow& window) {
        scrivloom::TextEditorViewController& editor = window.textEditorViewController();
        auto* view = editor.textView();
        view->note().replaceWhole(QStringLiteral("the note"));
        scrivloom::GlobalSpinnerView* spinner = window.windowController().spinner();
        const auto see = [&] {
            Seen seen;
            seen.cancellable = delegate.runner().runIsCancellable();
            QKeyEvent letter(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
            QApplication::sendEvent(view, &letter);
            seen.notice = editor.runUnderWayNotice() != nullptr && !editor.runUnderWayNotice()->isHidden();
            const QPoint centre = spinner->rect().center();
            QHelpEvent hover(QEvent::ToolTip, centre, spinner->mapToGlobal(centre));
            QApplication::sendEvent(spinner, &hover);
            seen.tip = QToolTip::isVisible() && !QToolTip::text().isEmpty();
            QToolTip::hideText();
            QEnterEvent enter(centre, spinner->mapTo(spinner->window(), centre),
                              spinner->mapToGlobal(centre));
            QApplication::sendEvent(spinner, &enter);
            seen.hand = spinner->testAttribute(Qt::WA_SetCursor) &&
                        spinner->cursor().shape() == Qt::PointingHandCursor;
            return seen;
        };
        scrivloom::GlobalSpinner::start(true);

        auto command = std::make_shared<HeldRun>();
        delegate.runner().runCommand(command, scrivloom::CompletionKind::AlwaysQuiet);
        ASSERT_TRUE(delegate.runner().isRunPending());
        held = see();
        EXPECT_FALSE(delegate.runner().cancelRun());
        command->end(std::nullopt, true);

        const auto trickling = ai.service.trickle("/v1/chat/completions");
        delegate.perform("RunParleySummarizeText:");
        ASSERT_TRUE(platform::MainLoop::runUntil([&] { return trickling->answering.load(); }, 60.0));
        request = see();
        EXPECT_TRUE(delegate.runner().cancelRun());
        scrivloom::GlobalSpinner::stop();
        EXPECT_EQ(view->note().text(), QStringLiteral("the note"));
        EXPECT_TRUE(platform::MainLoop::runUntil([&] { return trickling->clientLeft.load(); }, 60.0));
    });

    EXPECT_FALSE(held.cancellable);
    EXPECT_FALSE(held.notice);
    EXPECT_FALSE(held.tip);
    EXPECT_FALSE(held.hand) << "a pointing hand promises a click that does nothing";
    EXPECT_TRUE(request.cancellable);
    EXPECT_TRUE(request.notice);
    EXPECT_TRUE(request.tip);
    EXPECT_TRUE(request.hand);
}

TEST_F(ApplicationRun, ASelectionIsTransformedAloneAsOneUndoableStepAndRepeatNamesTheCommand) {
    QString transformed;
    QString undone;
    QString repeatTitle;

    runApplication([&](AppDelegate&, MainWindow& window) {
        auto* view = window.textEditorViewController().textView();
        view->note().replaceWhole(QStringLiteral("keep this, upper that"));
        QTextCursor cursor = view->textCursor();
        cursor.setPosition(11);
        cursor.setPosition(21, QTextCursor::KeepAnchor);
        view->setTextCursor(cursor);
        QMenuBar& menuBar = *window.windowController().menuBar();
        scrivloom::menuItem(menuBar, "Uppercase:")->trigger();
        transformed = view->note().text();

        QAction* repeat = scrivloom::menuItem(menuBar, "repeatLastCommand:");
        emit menuOf(repeat)->aboutToShow();
        repeatTitle = repeat->text();

        view->undo();
        undone = view->note().text();
    });

    EXPECT_EQ(transformed, QStringLiteral("keep this, UPPER THAT"));
    EXPECT_EQ(repeatTitle, QStringLiteral("Repeat Convert to Uppercase"));
    EXPECT_EQ(undone, QStringLiteral("keep this, upper that"));
}

TEST_F(ApplicationRun, AFileNamedByItsFileURLOpensInTheNoteOnTheFirstStart) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("u rl.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("from the named file");
    file.close();
    const QString url = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    ASSERT_TRUE(url.startsWith(QStringLiteral("file:///")) && url.endsWith(QStringLiteral("/u%20rl.txt")))
        << url.toStdString();
    QString shown;

    testing::internal::CaptureStderr();
    const int status = runApplication(
        [&shown](AppDelegate&, MainWindow& window) {
            shown = window.textEditorViewController().textView()->note().text();
        },
        {url});
    const std::string told = testing::internal::GetCapturedStderr();

    EXPECT_EQ(status, 0);
    EXPECT_EQ(shown, QStringLiteral("from the named file"));
    EXPECT_EQ(told.find("could not open"), std::string::npos) << told;
}

// Its result would be written over the rearranged order when that is saved
// (or over the note at quit): the run is refused, and the note file keeps
// the text the user rearranges.
TEST_F(ApplicationRun, ACommandIsRefusedWhileRearrangingAndTheNoteFileKeepsTheText) {
    QString underTheTable;
    bool rearranging = false;
    bool offered = true;
    bool itemGreyed = false;
    QString told;

    const int status = runApplication([&](AppDelegate& delegate, MainWindow& window) {
        auto* view = window.textEditorViewController().textView();
        view->note().replaceWhole(QStringLiteral("one\ntwo"));
        window.windowController().rearrangeText();
        offered = delegate.validateMenuItem("Uppercase:").enabled;
        // The item itself is greyed at once, so its key is dead; a pick
        // that reaches the action anyway (the palette, another program)
        // tells the person why, in an alert that they close.
        QAction* item = scrivloom::menuItem(*window.windowController().menuBar(), "Uppercase:");
        itemGreyed = !item->isEnabled();
        item->trigger();
        QTimer::singleShot(0, [&told] {
            if (auto* alert = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                told = alert->text();
                alert->accept();
            }
        });
        delegate.perform("Uppercase:");
        underTheTable = view->note().text();
        rearranging = window.windowController().isReorderingText();
    });

    EXPECT_EQ(status, 0);
    EXPECT_TRUE(rearranging);
    EXPECT_FALSE(offered);
    EXPECT_TRUE(itemGreyed);
    EXPECT_EQ(told, scrivloom::Note::kRearrangingRefusal);
    EXPECT_EQ(underTheTable, QStringLiteral("one\ntwo"));
    EXPECT_EQ(noteFileText(), QStringLiteral("one\ntwo"));
}

TEST_F(ApplicationRun, TheNoteTakesTheColoursOfANewAppearanceAtOnce) {
    using platform::ApplicationControl::Appearance;
    std::vector<std::pair<QColor, QColor>> backgrounds;
    std::vector<std::pair<QColor, QColor>> inks;

    const int status = runApplication([&](AppDelegate&, MainWindow& window) {
        auto* view = window.textEditorViewController().textView();
        view->note().replaceWhole(QStringLiteral("readable in either look"));
        for (const Appearance appearance : {Appearance::Dark, Appearance::Light}) {
            platform::ApplicationControl::setAppearance(appearance);
            QCoreApplication::processEvents();
            const QPalette application = QApplication::palette();
            backgrounds.emplace_back(view->palette().color(QPalette::Base),
                                     application.color(QPalette::Base));
            const QTextCharFormat first =
                view->document()->firstBlock().layout()->formats().isEmpty()
                    ? view->document()->firstBlock().charFormat()
                    : view->document()->firstBlock().layout()->formats().front().format;
            const QColor ink = first.hasProperty(QTextFormat::ForegroundBrush)
                                   ? first.foreground().color()
                                   : view->palette().color(QPalette::Text);
            inks.emplace_back(ink, application.color(QPalette::Text));
        }
    });

    EXPECT_EQ(status, 0);
    ASSERT_EQ(backgrounds.size(), 2u);
    for (std::size_t index = 0; index < backgrounds.size(); ++index) {
        EXPECT_EQ(backgrounds[index].first, backgrounds[index].second) << index;
        EXPECT_EQ(inks[index].first, inks[index].second) << index;
    }
}

TEST_F(ApplicationRun, ASignalToEndTheProgramSavesWhatWasJustTypedFirst) {
    // Logout, shutdown and kill end a program with SIGTERM; the note must
    // not lose what the 5 s save delay still held.
    const int status = startOffscreen([](AppDelegate&, MainWindow& window) {
        QTimer::singleShot(0, [&window] {
            window.textEditorViewController().textView()->note().replaceWhole(
                QStringLiteral("typed just now"));
            ::raise(SIGTERM);
        });
    });

    EXPECT_EQ(status, 0);
    EXPECT_EQ(noteFileText(), QStringLiteral("typed just now"));
}

TEST_F(ApplicationRun, EditingStandardInputGivesBackOnlyTheTextOnStandardOutputHoweverItEnds) {
    // A start with "--screenshot" quits by itself, the way closing the last
    // window does, without the quit action.
    QTemporaryDir folder;
    const ProgramRun run = runProgram({QStringLiteral("--stdin"), QStringLiteral("--screenshot"),
                                       folder.filePath(QStringLiteral("shot.png"))},
                                      "piped text\nline two");

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, QByteArray("piped text\nline two\n"));
}

// A start says nothing on either stream: the notification sign-up's outcome,
// telemetry's notice, the sound library's complaints, the web engine's
// banner and the toolkit's own warnings are diagnostics, quiet unless asked
// for. The start is a whole one: on an X display, with a session bus of its
// own, in the test's private home folder; an offscreen start is taken where
// no X server can be started.
TEST_F(ApplicationRun, AStartPrintsNothing) {
    support::PrivateXServer server;
    const std::string& bus = support::privateSessionBus();
    ASSERT_FALSE(bus.empty()) << "no dbus-daemon could be started";
    std::map<QString, QString> environment{
        {QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromStdString(bus)}};
    if (!server.display().empty()) {
        environment[QStringLiteral("QT_QPA_PLATFORM")] = QStringLiteral("xcb");
        environment[QStringLiteral("DISPLAY")] = QString::fromStdString(server.display());
    }
    QTemporaryDir folder;
    const ProgramRun run =
        runProgram({QStringLiteral("--screenshot"), folder.filePath(QStringLiteral("shot.png"))}, {},
                   {QStringLiteral("WAYLAND_DISPLAY")}, environment);

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output.toStdString(), "");
    EXPECT_EQ(run.errors.toStdString(), "");

    // Asked for, the diagnostics are there.
    environment[QStringLiteral("QT_LOGGING_RULES")] = QStringLiteral("scrivloom.*.info=true");
    const ProgramRun asked =
        runProgram({QStringLiteral("--screenshot"), folder.filePath(QStringLiteral("shot.png"))}, {},
                   {QStringLiteral("WAYLAND_DISPLAY")}, environment);
    EXPECT_EQ(asked.status, 0);
    EXPECT_EQ(asked.output.toStdString(), "");
    EXPECT_TRUE(asked.errors.contains("register")) << asked.errors.toStdString();
}

// The engines for speech, images, scripts and web pages, with the libraries
// they need, cost a start more than the rest of the program does: a start
// that uses none of them loads none of them. The dynamic loader reports
// every file it maps.
TEST_F(ApplicationRun, AStartLoadsNoneOfTheEnginesItDoesNotUse) {
    QTemporaryDir folder;
    const ProgramRun run =
        runProgram({QStringLiteral("--screenshot"), folder.filePath(QStringLiteral("shot.png"))}, {}, {},
                   {{QStringLiteral("LD_DEBUG"), QStringLiteral("files")}});

    ASSERT_EQ(run.status, 0) << run.errors.right(2000).toStdString();
    ASSERT_TRUE(run.errors.contains("file=libQt6Widgets")) << "the loader reported the files it mapped";
    for (const char* engine : {"file=libavcodec", "file=libavformat", "file=libswresample",
                               "file=libpocketsphinx", "file=libsphinxbase", "file=libtesseract",
                               "file=liblept", "file=libQt6WebEngineCore", "file=libjavascriptcoregtk"}) {
        EXPECT_FALSE(run.errors.contains(engine)) << engine;
    }
}

// A GL context costs a start the loading of the GL driver (with the
// compiler it brings) and its setting up; only a page of the web engine
// draws through one, so a start that shows no page makes none.
TEST_F(ApplicationRun, AStartOnADisplayMakesNoGLContext) {
    support::PrivateXServer server;
    if (server.display().empty()) {
        GTEST_SKIP() << "Xvfb is not installed or did not start";
    }
    QTemporaryDir folder;
    const ProgramRun run =
        runProgram({QStringLiteral("--screenshot"), folder.filePath(QStringLiteral("shot.png"))}, {},
                   {QStringLiteral("WAYLAND_DISPLAY")},
                   {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")},
                    {QStringLiteral("DISPLAY"), QString::fromStdString(server.display())},
                    {QStringLiteral("LD_DEBUG"), QStringLiteral("files")}});

    ASSERT_EQ(run.status, 0) << run.errors.right(2000).toStdString();
    ASSERT_TRUE(run.errors.contains("file=libQt6XcbQpa")) << "the window was shown on the X server";
    EXPECT_FALSE(run.errors.contains("_dri.so")) << "a GL driver was loaded";
}

// The web engine is loaded only once a page is needed, into the running
// application, here on a display where a GL context can be made for it.
// Loading it then must not complain about settings that had to come before
// the application: there were none, as a start makes no GL context (see
// above). The engine's own libraries, linked into a program, would prepare
// their context before the application; so a program that links none loads
// it here.
TEST_F(ApplicationRun, TheWebEngineLoadsLateWithoutAComplaint) {
    support::PrivateXServer server;
    if (server.display().empty()) {
        GTEST_SKIP() << "Xvfb is not installed or did not start";
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(server.display()));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    child.setProcessEnvironment(environment);
    child.start(QStringLiteral(WEB_ENGINE_LOAD_CHILD));
    ASSERT_TRUE(child.waitForFinished(120000));
    const QByteArray errors = child.readAllStandardError();

    EXPECT_EQ(child.readAllStandardOutput(), QByteArray("loaded\n")) << errors.toStdString();
    EXPECT_FALSE(errors.contains("must be set before")) << errors.toStdString();
}

// A picture that could not be written is a failed run, which a script that
// asked for it must be able to tell.
TEST_F(ApplicationRun, AScreenshotThatCannotBeWrittenEndsTheProgramWithAFailure) {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("missing/shot.png"));

    const ProgramRun run = runProgram({QStringLiteral("--screenshot"), file});

    EXPECT_GT(run.status, 0) << "ended by itself, with a failure";
    EXPECT_TRUE(run.errors.contains("could not write")) << run.errors.toStdString();
    EXPECT_FALSE(QFileInfo::exists(file));
}

// The picture shows the window as a person sees it once it has settled: the
// statistics panel with the figures of the note, not empty fields.
TEST_F(ApplicationRun, AScreenshotShowsTheFiguresOfTheNote) {
    QFile note(scrivloom::Constants::textFileURL().toLocalFile());
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.write("one two three\nfour five\n");
    note.close();
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("shot.png"));
    QString wordsPictured;
    QString linesPictured;

    const int status = startOffscreen(
        [&](AppDelegate&, MainWindow& window) {
            auto* panel = window.windowController().findChild<scrivloom::NoteInfoViewController*>();
            ASSERT_NE(panel, nullptr);
            // The picture is taken just before the program quits.
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, panel, [&, panel] {
                wordsPictured = panel->wordsTextField->text();
                linesPictured = panel->linesTextField->text();
            });
        },
        {QStringLiteral("--screenshot"), file});

    EXPECT_EQ(status, 0);
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(wordsPictured, QStringLiteral("5"));
    EXPECT_FALSE(linesPictured.isEmpty());
}

// Text that is not UTF-8 could only come back changed: it is refused before
// any window, the way the services refuse it.
TEST_F(ApplicationRun, StandardInputThatIsNotUTF8IsRefusedAndNothingIsPrinted) {
    QTemporaryDir folder;
    for (const QByteArray& input : {QByteArray("caf\xe9\n"), QByteArray("\x80"), QByteArray("\xe2\x82")}) {
        // The picture ends a start that would otherwise edit the text.
        const ProgramRun run = runProgram({QStringLiteral("--stdin"), QStringLiteral("--screenshot"),
                                           folder.filePath(QStringLiteral("shot.png"))},
                                          input);

        EXPECT_EQ(run.status, 1) << input.toHex().toStdString();
        EXPECT_EQ(run.output, QByteArray()) << input.toHex().toStdString();
        EXPECT_TRUE(run.errors.contains("standard input is not UTF-8 text"))
            << input.toHex().toStdString() << ": " << run.errors.toStdString();
    }
}

// Help and a wrong option are answered from the command line alone, also
// where no window could be shown; Qt's own options still pass.
TEST_F(ApplicationRun, TheCommandLineIsAnsweredWithoutADisplay) {
    struct Case {
        QStringList arguments;
        int status;
        // Where the answer is read, and a part of it.
        bool onStandardOutput;
        const char* said;
    };
    const Case cases[] = {
        {{QStringLiteral("--help")}, 0, true, "--stdin"},
        {{QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--help")},
         0,
         true,
         "--stdin"},
        {{QStringLiteral("--no-such-option")}, 1, false, "no-such-option"},
        // The client for other programs is answered before the help is, but
        // the help still names it.
        {{QStringLiteral("--help")}, 0, true, "--service <KIND>"},
        {{QStringLiteral("--version")}, 0, true, "Scrivloom " SCRIVLOOM_PROJECT_VERSION "\n"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = runProgram(c.arguments, {},
                                          {QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"),
                                           QStringLiteral("QT_QPA_PLATFORM")});
        const std::string name = c.arguments.join(u' ').toStdString();
        EXPECT_EQ(run.status, c.status) << name;
        EXPECT_TRUE((c.onStandardOutput ? run.output : run.errors).contains(c.said))
            << name << ": " << run.output.toStdString() << run.errors.toStdString();
    }
}

TEST_F(ApplicationRun, WhileRearrangingTheTableCoversTheWholeEditorAndTypingCannotReachTheHiddenNote) {
    // Keys or clicks that reached the covered text would be lost when the
    // rearranged paragraphs are saved over it.
    std::vector<std::pair<QRect, QRect>> coverings;
    bool typingReachedTheNote = true;
    QString saved;
    bool focusBack = false;

    const int status = runApplication([&](AppDelegate& delegate, MainWindow& window) {
        auto& controller = window.windowController();
        auto* view = window.textEditorViewController().textView();
        controller.show();
        view->note().replaceWhole(QStringLiteral("alpha\nbeta\ngamma\n"));
        view->setFocus();
        controller.rearrangeText();
        QWidget* editorView = controller.splitViewController()->detailItem();
        auto* table = editorView->findChild<QAbstractItemView*>();
        ASSERT_NE(table, nullptr);
        const auto covering = [&] {
            QCoreApplication::processEvents();
            coverings.emplace_back(table->geometry(), editorView->rect());
        };
        covering();
        controller.resize(controller.width() + 600, controller.height() + 400);
        covering();
        delegate.perform("toggleInfoSidebar:");
        covering();
        controller.resize(controller.width() - 700, controller.height() - 450);
        covering();

        for (QWidget* target : {static_cast<QWidget*>(view), QApplication::focusWidget()}) {
            if (target != nullptr) {
                QKeyEvent typed(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
                QApplication::sendEvent(target, &typed);
            }
        }
        typingReachedTheNote = view->note().text() != QStringLiteral("alpha\nbeta\ngamma\n");
        controller.saveReorder();
        saved = view->note().text();
        focusBack = view->isEnabled() && view->hasFocus();
        delegate.perform("toggleInfoSidebar:");
    });

    EXPECT_EQ(status, 0);
    ASSERT_EQ(coverings.size(), 4u);
    for (const auto& [table, editor] : coverings) {
        EXPECT_EQ(table, editor);
    }
    EXPECT_FALSE(typingReachedTheNote);
    EXPECT_EQ(saved, QStringLiteral("alpha\nbeta\ngamma\n"));
    EXPECT_TRUE(focusBack) << "typing goes on in the note once rearranging ends";
}

// How the review of an image dropped on the note "before" went: the sheet,
// the note once the review was saved, and the note after an undo.
struct DroppedImageReview {
    bool sheetOnWindow = false;
    bool reviewed = false;
    bool failed = true;
    QString shown = QStringLiteral("<not shown>");
    // What the sheet says when the recognition failed.
    QString said;
    bool closed = false;
    QString inserted;
    QString undone;
};

// Drops the image file that `write` makes at the path it is given (once the
// application runs, for its fonts) on the editor, waits for its review, lets
// `edit` work on the sheet, saves it and undoes what that did to the note.
DroppedImageReview reviewDroppedFile(const std::function<void(const QString& path)>& write,
                                     const std::function<void(scrivloom::ReviewSheet&)>& edit) {
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("dropped.png"));
    platform::UserDefaults::standard().removeObject("useVisualOCR");
    platform::UserDefaults::standard().removeObject("defaultAction");
    DroppedImageReview review;
    runApplication([&](AppDelegate&, MainWindow& window) {
        write(picture);
        auto& editor = window.textEditorViewController();
        editor.textView()->note().replaceWhole(QStringLiteral("before"));
        editor.handleDrop(QUrl::fromLocalFile(picture));
        auto* sheet = dynamic_cast<scrivloom::ReviewSheet*>(scrivloom::confirmOCRWindowController().get());
        ASSERT_NE(sheet, nullptr);
        review.sheetOnWindow =
            sheet->window()->isVisible() && sheet->window()->parentWidget() == &window.windowController();
        review.reviewed = platform::MainLoop::runUntil([&] { return !sheet->isWaiting; }, 120);
        review.failed = sheet->didFail || sheet->waitLabel()->isVisible();
        review.shown = sheet->textView()->note().text();
        review.said = sheet->waitLabel()->text();
        edit(*sheet);
        sheet->saveButton()->click();
        review.closed = !sheet->window()->isVisible();
        review.inserted = editor.textView()->note().text();
        editor.textView()->undo();
        review.undone = editor.textView()->note().text();
    });
    return review;
}

// As reviewDroppedFile(), with the image that `draw` makes.
DroppedImageReview reviewDroppedImage(const std::function<QImage()>& draw,
                                      const std::function<void(scrivloom::ReviewSheet&)>& edit) {
    return reviewDroppedFile([&draw](const QString& path) { ASSERT_TRUE(draw().save(path)); }, edit);
}

// A recognition that fails says why in its sheet, not only that it failed:
// a language whose data is not installed, a file that is no image.
TEST_F(ApplicationRun, AFailedRecognitionSaysWhyInItsSheet) {
    struct Case {
        const char* name;
        const char* language;
        std::function<void(const QString&)> write;
        const char* reason;
    };
    const Case cases[] = {
        {"a language without its data", "xx-NOPE",
         [](const QString& path) {
             ASSERT_TRUE(support::drawText(QStringLiteral("HELLO")).image.save(path));
         },
         "is not installed"},
        {"a broken image", nullptr,
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("\x89PNG\r\n\x1a\nbroken");
         },
         "cannot be read as an image"},
    };
    for (const Case& c : cases) {
        if (c.language != nullptr) {
            platform::UserDefaults::standard().setString(c.language, "ocrLanguage");
        } else {
            platform::UserDefaults::standard().removeObject("ocrLanguage");
        }
        const DroppedImageReview review = reviewDroppedFile(c.write, [](auto&) {});
        platform::UserDefaults::standard().removeObject("ocrLanguage");

        EXPECT_TRUE(review.reviewed) << c.name;
        EXPECT_TRUE(review.failed) << c.name;
        EXPECT_TRUE(review.said.startsWith(
            QStringLiteral("An error occurred while recognizing text from this image file.\n\n")))
            << c.name << ": " << review.said.toStdString();
        EXPECT_TRUE(review.said.contains(QLatin1String(c.reason)))
            << c.name << ": " << review.said.toStdString();
        EXPECT_EQ(review.inserted, QStringLiteral("before")) << c.name;
    }
}

TEST_F(ApplicationRun, ADroppedImagesTextIsReviewedOnTheWindowAndInsertedAsOneUndoableStep) {
    const DroppedImageReview review = reviewDroppedImage(
        [] { return support::drawText(QStringLiteral("HELLO WORLD 2026")).image; },
        [](auto& sheet) {
            QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("!"));
            sheet.textView()->moveCursor(QTextCursor::End);
            QApplication::sendEvent(sheet.textView(), &typed);
        });

    EXPECT_TRUE(review.sheetOnWindow);
    EXPECT_TRUE(review.reviewed);
    EXPECT_FALSE(review.failed);
    EXPECT_EQ(review.shown, QStringLiteral("HELLO WORLD 2026 "));
    EXPECT_TRUE(review.closed);
    EXPECT_EQ(review.inserted, QStringLiteral("HELLO WORLD 2026 !")) << "the reviewed text replaces the note";
    EXPECT_EQ(review.undone, QStringLiteral("before"));
}

TEST_F(ApplicationRun, AnImageWithoutTextIsReviewedAsAnEmptyResultThatSavingPutsInTheNote) {
    const DroppedImageReview review = reviewDroppedImage([] { return support::blankImage(); }, [](auto&) {});

    EXPECT_TRUE(review.reviewed);
    EXPECT_FALSE(review.failed) << "an image without text is no error";
    EXPECT_EQ(review.shown.toStdString(), "");
    EXPECT_TRUE(review.closed);
    EXPECT_EQ(review.inserted.toStdString(), "") << "the empty result replaces the note like any other";
    EXPECT_EQ(review.undone.toStdString(), "before");
}

TEST_F(ApplicationRun, CapturedScreenTextIsReviewedOnTheWindowAndReplacesTheNote) {
    // The only capture program found is one that "captures" a drawn image.
    QTemporaryDir bin;
    const QString picture = bin.filePath(QStringLiteral("screen.png"));
    QFile maim(bin.filePath(QStringLiteral("maim")));
    ASSERT_TRUE(maim.open(QIODevice::WriteOnly));
    maim.write(("#!/bin/sh\nfor last; do :; done\n/bin/cp '" + picture + "' \"$last\"\n").toUtf8());
    maim.close();
    maim.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", bin.path().toUtf8());
    platform::UserDefaults::standard().removeObject("useVisualOCR");
    platform::UserDefaults::standard().removeObject("defaultAction");
    bool steppedAside = false;
    bool sheetOnWindow = false;
    QString inserted;
    bool capturing = true;

    runApplication([&](AppDelegate& delegate, MainWindow& window) {
        ASSERT_TRUE(support::drawText(QStringLiteral("HELLO WORLD 2026")).image.save(picture));
        auto& editor = window.textEditorViewController();
        editor.textView()->note().replaceWhole(QStringLiteral("before"));
        delegate.perform("OCRScreen:");
        steppedAside = !window.windowController().isVisible();
        ASSERT_TRUE(platform::MainLoop::runUntil(
            [] { return scrivloom::confirmOCRWindowController() != nullptr; }, 60));
        auto* sheet = dynamic_cast<scrivloom::ReviewSheet*>(scrivloom::confirmOCRWindowController().get());
        ASSERT_NE(sheet, nullptr);
        sheetOnWindow = window.windowController().isVisible() &&
                        sheet->window()->parentWidget() == &window.windowController();
        ASSERT_TRUE(platform::MainLoop::runUntil([&] { return !sheet->isWaiting; }, 120));
        sheet->saveButton()->click();
        platform::MainLoop::runUntil([] { return false; }, 0);
        inserted = editor.textView()->note().text();
        capturing = delegate.screenCapture().isCapturingScreen();
    });
    qputenv("PATH", savedPath);

    EXPECT_TRUE(steppedAside);
    EXPECT_TRUE(sheetOnWindow);
    EXPECT_EQ(inserted, QStringLiteral("HELLO WORLD 2026 "));
    EXPECT_FALSE(capturing);
    EXPECT_EQ(scrivloom::confirmOCRWindowController(), nullptr) << "the sheet does not outlive its window";
}

TEST_F(ApplicationRun, TheWindowShowsTheNoteFileAndEveryMenuCommandOfTheTable) {
    QFile note(scrivloom::Constants::textFileURL().toLocalFile());
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.write("stored note\n");
    note.close();
    QString shown;
    int missing = 0;

    runApplication([&](AppDelegate& delegate, MainWindow& window) {
        shown = window.textEditorViewController().textView()->note().text();
        EXPECT_EQ(delegate.currentTextEditorViewController()->note().text(), shown);
        for (const auto& action : scrivloom::actionTable()) {
            missing += scrivloom::menuItem(*window.windowController().menuBar(), action.selector) == nullptr;
        }
    });

    EXPECT_EQ(shown, QStringLiteral("stored note\n"));
    EXPECT_EQ(missing, 0);
}

TEST_F(ApplicationRun, SettingsOfTheWrongTypesAreReportedOnceAndKept) {
    auto& defaults = platform::UserDefaults::standard();
    defaults.setString("banana", "defaultAction");
    defaults.setValue(platform::PlistValue(platform::PlistArray{platform::PlistValue("x")}), "hideSideBar");
    QString sorted;

    testing::internal::CaptureStderr();
    runApplication([&](AppDelegate&, MainWindow& window) {
        auto* view = window.textEditorViewController().textView();
        view->note().replaceWhole(QStringLiteral("b\na"));
        scrivloom::menuItem(*window.windowController().menuBar(), "SortAscending:")->trigger();
        sorted = view->note().text();
    });
    const std::string said = testing::internal::GetCapturedStderr();

    EXPECT_EQ(sorted, QStringLiteral("a\nb")) << "an unreadable default action replaces";
    EXPECT_NE(said.find("\"defaultAction\""), std::string::npos) << said;
    EXPECT_NE(said.find("\"hideSideBar\""), std::string::npos) << said;
    EXPECT_EQ(said.find("\"defaultAction\""), said.rfind("\"defaultAction\"")) << "said once";
    EXPECT_EQ(defaults.stringForKey("defaultAction"), std::string("banana")) << "the user's value is kept";
}

TEST_F(ApplicationRun, AMissingResourceFolderIsReportedAndTheApplicationStillRuns) {
    QTemporaryDir empty;
    platform::Bundle::setResourceDirectory(empty.path());
    bool ran = false;

    testing::internal::CaptureStderr();
    const int status = runApplication([&](AppDelegate&, MainWindow&) { ran = true; });
    const std::string said = testing::internal::GetCapturedStderr();

    EXPECT_EQ(status, 0);
    EXPECT_TRUE(ran);
    EXPECT_NE(said.find("Defaults.plist is missing"), std::string::npos) << said;
}

TEST_F(ApplicationRun, ANoteFileThatIsAFolderIsReportedAndTheFolderKept) {
    QTemporaryDir folder;
    QFile inside(QDir(folder.path()).filePath(QStringLiteral("keep.txt")));
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.write("precious");
    inside.close();
    platform::UserDefaults::standard().setString(folder.path().toStdString(), "customFilePath");
    QString shown = QStringLiteral("<not run>");
    QStringList saidInTheBar;
    // The typed text cannot be saved: the quit asks in the window's bar, and
    // is told to go on.
    QStringList asked;
    const auto questions = std::make_shared<QuittingAnyway>();
    const auto previousAlerts = platform::AlertPresenter::setCurrent(questions);

    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const int status = runApplication([&](AppDelegate&, MainWindow& window) {
        auto* view = window.textEditorViewController().textView();
        shown = view->note().text();
        view->note().replaceWhole(QStringLiteral("typed after start"));
        scrivloom::SaveFailureBar& bar = *window.textEditorViewController().saveFailureBar();
        EXPECT_TRUE(platform::MainLoop::runUntil([&] { return !bar.isHidden(); }));
        // A notice told once the window is up comes a turn after the bar's lines.
        platform::MainLoop::advance(0.1);
        if (!bar.message().isEmpty()) {
            saidInTheBar = bar.message().split(u'\n');
        }
        saidInTheBar.append(bar.notices());
        // The person answers the quit's question with the mouse once it is
        // asked.
        QObject::connect(&bar, &scrivloom::SaveFailureBar::noticesChanged, &bar, [&asked, &bar] {
            for (QPushButton* button : bar.findChildren<QPushButton*>()) {
                if (button->isVisible() && button->text() == QStringLiteral("Quit Anyway") &&
                    button->property("pressed").isNull()) {
                    button->setProperty("pressed", true);
                    for (const QString& line : bar.notices()) {
                        if (line.startsWith(QStringLiteral("The note could not be saved. "))) {
                            asked.append(line.section(u' ', 0, 5));
                        }
                    }
                    QTimer::singleShot(0, button, &QPushButton::click);
                }
            }
        });
    });
    const std::string said = testing::internal::GetCapturedStderr() + testing::internal::GetCapturedStdout();
    platform::AlertPresenter::setCurrent(previousAlerts);

    EXPECT_EQ(status, 0);
    EXPECT_EQ(shown, QString());
    // Said in the window's bar at the start, once, and asked at the quit;
    // the folder is never read as a note.
    ASSERT_EQ(saidInTheBar.size(), 1);
    EXPECT_TRUE(saidInTheBar[0].startsWith(QStringLiteral("The note is not opened. ")))
        << saidInTheBar[0].toStdString();
    EXPECT_EQ(asked, QStringList{QStringLiteral("The note could not be saved.")});
    EXPECT_TRUE(questions->asked.isEmpty())
        << "asked on a sheet: " << questions->asked.join(u'|').toStdString();
    EXPECT_EQ(said.find("cannot be read as text"), std::string::npos) << said;
    EXPECT_TRUE(QFileInfo(folder.path()).isDir());
    QFile kept(inside.fileName());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("precious"));
}

// Started from the desktop, the program's standard error goes nowhere a
// person looks: a file given at the start that is not opened is said in the
// window too, and the note is left as it was.
TEST_F(ApplicationRun, AFileGivenAtTheStartThatIsNotOpenedIsSaidInTheWindow) {
    QTemporaryDir folder;
    const QString missing = QDir(folder.path()).filePath(QStringLiteral("missing.txt"));
    const auto questions = std::make_shared<QuittingAnyway>();
    const auto previousAlerts = platform::AlertPresenter::setCurrent(questions);
    QString shown = QStringLiteral("<not run>");
    QStringList saidInTheBar;

    testing::internal::CaptureStderr();
    const int status = runApplication(
        [&](AppDelegate&, MainWindow& window) {
            shown = window.textEditorViewController().textView()->note().text();
            const scrivloom::SaveFailureBar& bar = *window.textEditorViewController().saveFailureBar();
            EXPECT_TRUE(platform::MainLoop::runUntil([&] { return !bar.notices().isEmpty(); }));
            saidInTheBar = bar.notices();
        },
        {missing});
    const std::string said = testing::internal::GetCapturedStderr();
    platform::AlertPresenter::setCurrent(previousAlerts);

    EXPECT_EQ(status, 0);
    EXPECT_FALSE(shown.contains(QStringLiteral("<not run>")));
    // In the bar, which takes no keys: nothing is asked.
    EXPECT_TRUE(questions->asked.isEmpty()) << questions->asked.join(u'|').toStdString();
    ASSERT_EQ(saidInTheBar.size(), 1) << saidInTheBar.join(u'|').toStdString();
    EXPECT_TRUE(saidInTheBar.front().contains(missing)) << saidInTheBar.front().toStdString();
    EXPECT_NE(said.find(missing.toStdString()), std::string::npos) << "a terminal hears it too: " << said;
}

TEST_F(ApplicationRun, TextTypedJustBeforeTheQuitItemIsInTheNoteFileOnceTheApplicationEnded) {
    bool typed = false;
    const int status = startOffscreen([&typed](AppDelegate&, MainWindow& window) {
        QTimer::singleShot(0, [&typed, &window] {
            auto* view = window.textEditorViewController().textView();
            view->setFocus();
            for (const QChar character : QStringLiteral("typed")) {
                QKeyEvent press(QEvent::KeyPress, character.toUpper().unicode(), Qt::NoModifier,
                                QString(character));
                QApplication::sendEvent(view, &press);
            }
            typed = view->note().text() == QStringLiteral("typed");
            QAction* quit = scrivloom::menuItem(*window.windowController().menuBar(), "terminate:");
            if (quit != nullptr && quit->text() == QStringLiteral("Quit Scrivloom")) {
                quit->trigger();
            }
        });
    });

    EXPECT_EQ(status, 0);
    EXPECT_TRUE(typed);
    EXPECT_EQ(noteFileText(), QStringLiteral("typed"));
}

// The View menu's toggles change the editor in the window, not only their settings.
TEST_F(ApplicationRun, TheViewTogglesChangeTheEditorOnScreen) {
    auto& settings = platform::UserDefaults::standard();
    for (const char* key : {"doesNotWrapLines", "showsLineNumbers", "showsInvisibleCharacters"}) {
        settings.setBool(false, key);
    }
    bool wrapsAfter = true;
    bool rulerAfter = false;
    bool invisiblesAfter = false;

    runApplication([&](AppDelegate&, MainWindow& window) {
        QMenuBar& menuBar = *window.windowController().menuBar();
        for (const char* selector :
             {"toggleWrapLines:", "toggleLineNumbers:", "toggleInvisibleCharacters:"}) {
            scrivloom::menuItem(menuBar, selector)->trigger();
        }
        auto& editor = window.textEditorViewController();
        // Drawing is what reads the setting of invisible characters.
        editor.textView()->viewport()->grab();
        wrapsAfter = editor.textView()->wrapsText();
        rulerAfter = editor.lineNumberRulerView()->isVisible();
        invisiblesAfter = editor.textView()->showsInvisibleCharacters();
    });

    EXPECT_FALSE(wrapsAfter);
    EXPECT_TRUE(rulerAfter);
    EXPECT_TRUE(invisiblesAfter);
    for (const char* key : {"doesNotWrapLines", "showsLineNumbers", "showsInvisibleCharacters"}) {
        settings.removeObject(key);
    }
}

// The editor's own menu items reach the editor in the window: the stored
// font size, the caret's line, word and paragraph selected, the line the
// go-to-line prompt asks for; Control with the wheel sizes the text too.
TEST_F(ApplicationRun, TheEditorsMenuItemsSizeTheTextSelectAroundTheCaretAndGoToALine) {
    auto& settings = platform::UserDefaults::standard();
    settings.removeObject("baseFontSize");
    // The size the settings file holds; nothing when it holds none.
    const auto storedSize = [&settings]() -> std::optional<double> {
        settings.flush();
        const platform::UserDefaults stored(settings.file());
        if (!stored.objectForKey("baseFontSize")) {
            return std::nullopt;
        }
        return stored.doubleForKey("baseFontSize");
    };
    struct Step {
        const char* selector;
        std::optional<double> size;
    };
    const Step sizeSteps[] = {{"increaseFontSize:", 17},
                              {"increaseFontSize:", 18},
                              {"decreaseFontSize:", 17},
                              {"defaultFontSize:", std::nullopt}};
    struct Selection {
        const char* selector;
        QString selected;
    };
    const Selection selections[] = {{"selectCurrentLine:", QStringLiteral("second line here")},
                                    {"selectCurrentWord:", QStringLiteral("line")},
                                    {"selectCurrentParagraph:", QStringLiteral("second line here\n")}};
    const QString text = QStringLiteral("first\nsecond line here\nthird");
    std::vector<std::optional<double>> sizes;
    std::vector<QString> selected;
    int caretAfterGoTo = -1;
    std::vector<std::optional<double>> wheelSizes;
    std::map<QString, int> keyUses;
    const char* const keyed[] = {
        "increaseFontSize:", "decreaseFontSize:", "defaultFontSize:", "goToLineNumber:"};
    std::map<std::string, QList<QKeySequence>> keysOf;

    runApplication([&](AppDelegate&, MainWindow& window) {
        QMenuBar& menuBar = *window.windowController().menuBar();
        const auto trigger = [&menuBar](const char* selector) {
            if (QAction* item = scrivloom::menuItem(menuBar, selector)) {
                item->trigger();
            } else {
                ADD_FAILURE() << "no menu item sends " << selector;
            }
        };
        auto& editor = window.textEditorViewController();
        auto* view = editor.textView();
        view->note().replaceWhole(text);
        for (const Step& step : sizeSteps) {
            trigger(step.selector);
            sizes.push_back(storedSize());
        }
        for (const Selection& selection : selections) {
            QTextCursor caret = view->textCursor();
            caret.setPosition(static_cast<int>(text.indexOf(QStringLiteral("line"))) + 2);
            view->setTextCursor(caret);
            trigger(selection.selector);
            const auto range = editor.selectedRange();
            selected.push_back(view->textIn(range.location, range.length));
        }

        trigger("goToLineNumber:");
        const auto sheets = window.windowController().findChildren<scrivloom::InputSheet*>();
        ASSERT_EQ(sheets.size(), 1);
        sheets.front()->setInput(QStringLiteral("3"));
        sheets.front()->pressOK();
        caretAfterGoTo = view->textCursor().position();

        // A notch up, then two half notches down.
        for (const int turn : {120, -60, -60}) {
            const QPointF middle = QRectF(view->viewport()->rect()).center();
            QWheelEvent wheel(middle, view->viewport()->mapToGlobal(middle), QPoint(), QPoint(0, turn),
                              Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(view->viewport(), &wheel);
            wheelSizes.push_back(storedSize());
        }

        // A key that two of the window's actions share runs neither. The
        // menus' items are the registries' actions, which no widget owns.
        std::set<const QAction*> actions;
        for (const QAction* action : window.windowController().findChildren<QAction*>()) {
            actions.insert(action);
        }
        for (const QMenu* menu : menuBar.findChildren<QMenu*>()) {
            for (const QAction* item : menu->actions()) {
                actions.insert(item);
            }
        }
        for (const QAction* action : actions) {
            for (const QKeySequence& key : action->shortcuts()) {
                if (const QString name = key.toString(QKeySequence::PortableText); !name.isEmpty()) {
                    ++keyUses[name];
                }
            }
        }
        for (const char* selector : keyed) {
            if (const QAction* item = scrivloom::menuItem(menuBar, selector)) {
                keysOf[selector] = item->shortcuts();
            }
        }
    });

    settings.removeObject("baseFontSize");
    ASSERT_EQ(sizes.size(), std::size(sizeSteps));
    for (std::size_t index = 0; index < sizes.size(); ++index) {
        EXPECT_EQ(sizes[index], sizeSteps[index].size) << index << ": " << sizeSteps[index].selector;
    }
    ASSERT_EQ(selected.size(), std::size(selections));
    for (std::size_t index = 0; index < selected.size(); ++index) {
        EXPECT_EQ(selected[index], selections[index].selected) << selections[index].selector;
    }
    EXPECT_EQ(caretAfterGoTo, text.indexOf(QStringLiteral("third")));
    const std::vector<std::optional<double>> expectedWheelSizes = {17, 17, 16};
    EXPECT_EQ(wheelSizes, expectedWheelSizes);
    for (const char* selector : keyed) {
        EXPECT_FALSE(keysOf[selector].isEmpty()) << selector;
    }
    EXPECT_TRUE(keysOf["increaseFontSize:"].contains(QKeySequence(Qt::CTRL | Qt::Key_Equal)));
    for (const auto& [key, uses] : keyUses) {
        EXPECT_EQ(uses, 1) << key.toStdString();
    }
}

// The Edit menu starts with the standard editing items, which act on the
// focused note as their keys do; with them in the menu, the keys pressed in
// the note still reach it.
TEST_F(ApplicationRun, TheStandardEditingItemsAndTheirKeysActOnTheFocusedNote) {
    struct Item {
        const char* selector;
        const char* title;
        QKeySequence::StandardKey key;
    };
    const Item expectedItems[] = {
        {"undo:", "Undo", QKeySequence::Undo},    {"redo:", "Redo", QKeySequence::Redo},
        {"cut:", "Cut", QKeySequence::Cut},       {"copy:", "Copy", QKeySequence::Copy},
        {"paste:", "Paste", QKeySequence::Paste}, {"selectAll:", "Select All", QKeySequence::SelectAll}};
    // The first items' selectors and titles, and whether each has its standard key.
    std::vector<std::tuple<QString, QString, bool>> firstItems;
    // Whether Undo and Redo could act, each time the menu opened.
    std::vector<std::pair<bool, bool>> undoRedo;
    std::vector<QString> notes;
    QString selected;
    QString copied;
    QString keptReadOnly;
    QString undoneByKey;
    QString selectedByKey;

    runApplication([&](AppDelegate&, MainWindow& window) {
        auto& controller = window.windowController();
        QMenuBar& menuBar = *controller.menuBar();
        const QAction* undo = scrivloom::menuItem(menuBar, "undo:");
        ASSERT_NE(undo, nullptr);
        auto* edit = menuOf(undo);
        ASSERT_NE(edit, nullptr);
        for (const QAction* item : edit->actions()) {
            if (const std::size_t index = firstItems.size();
                !item->isSeparator() && index < std::size(expectedItems)) {
                firstItems.emplace_back(item->objectName(), item->text(),
                                        item->shortcut() == QKeySequence(expectedItems[index].key));
            }
        }
        const auto choose = [&menuBar](const char* selector) {
            scrivloom::menuItem(menuBar, selector)->trigger();
        };
        const auto openEdit = [&] {
            emit edit->aboutToShow();
            undoRedo.emplace_back(undo->isEnabled(), scrivloom::menuItem(menuBar, "redo:")->isEnabled());
            emit edit->aboutToHide();
        };
        auto* view = window.textEditorViewController().textView();
        const auto type = [view](const QString& text) {
            for (const QChar character : text) {
                QKeyEvent press(QEvent::KeyPress, character.toUpper().unicode(), Qt::NoModifier,
                                QString(character));
                QApplication::sendEvent(view, &press);
            }
        };
        // The items act where the keyboard focus is, which is in the
        // active window only.
        controller.activateWindow();
        const QDeadlineTimer deadline(30000);
        while (QApplication::activeWindow() != &controller && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        view->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), view);
        view->note().replaceWhole(QStringLiteral("note "));
        view->document()->clearUndoRedoStacks();
        view->moveCursor(QTextCursor::End);
        openEdit();
        type(QStringLiteral("typed"));
        openEdit();
        choose("undo:");
        notes.push_back(view->note().text());
        openEdit();
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
        choose("paste:");
        notes.push_back(view->note().text());
        choose("selectAll:");
        selected = view->textCursor().selectedText();
        choose("copy:");
        copied = QGuiApplication::clipboard()->text();
        choose("cut:");
        notes.push_back(view->note().text());

        // A key sent to a widget meets the window's shortcuts first, as a
        // typed one does.
        const auto press = [view](QKeySequence::StandardKey key) {
            const QKeyCombination combination = QKeySequence(key)[0];
            QKeyEvent event(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
            QApplication::sendEvent(view, &event);
        };
        view->note().replaceWhole(QStringLiteral("keys "));
        view->moveCursor(QTextCursor::End);
        type(QStringLiteral("typed"));
        view->setReadOnly(true);
        press(QKeySequence::Undo);
        keptReadOnly = view->note().text();
        view->setReadOnly(false);
        press(QKeySequence::Undo);
        undoneByKey = view->note().text();
        press(QKeySequence::SelectAll);
        selectedByKey = view->textCursor().selectedText();
    });

    ASSERT_EQ(firstItems.size(), std::size(expectedItems));
    for (std::size_t index = 0; index < firstItems.size(); ++index) {
        const auto& [selector, title, standardKey] = firstItems[index];
        EXPECT_EQ(selector, QLatin1String(expectedItems[index].selector)) << index;
        EXPECT_EQ(title, QLatin1String(expectedItems[index].title)) << index;
        EXPECT_TRUE(standardKey) << index;
    }
    const std::vector<std::pair<bool, bool>> expectedUndoRedo = {
        {false, false}, {true, false}, {false, true}};
    EXPECT_EQ(undoRedo, expectedUndoRedo) << "before typing, after typing, after the undo";
    const std::vector<QString> expectedNotes = {QStringLiteral("note "), QStringLiteral("note pasted"),
                                                QString()};
    EXPECT_EQ(notes, expectedNotes) << "after Undo, Paste, and Select All with Cut";
    EXPECT_EQ(selected, QStringLiteral("note pasted"));
    EXPECT_EQ(copied, QStringLiteral("note pasted"));
    EXPECT_EQ(keptReadOnly, QStringLiteral("keys typed")) << "a read-only note is not undone";
    EXPECT_EQ(undoneByKey, QStringLiteral("keys "));
    EXPECT_EQ(selectedByKey, QStringLiteral("keys "));
}

// The whole road of a hot key: the setting, the launch's binding on the X
// display, a key press sent by another program, the main window shown.
TEST_F(ApplicationRun, TheShowHotKeyPressedInAnotherProgramBringsTheHiddenWindowBack) {
    support::PrivateXServer server;
    if (const std::string missing = useHotKeyDisplay(server); !missing.empty()) {
        GTEST_SKIP() << missing;
    }
    platform::UserDefaults::standard().setString("Ctrl+Alt+Shift+J", "kShowShortcut");
    bool hiddenBeforeThePress = false;
    bool shownByThePress = false;

    runApplication([&](AppDelegate& delegate, MainWindow& window) {
        ASSERT_EQ(delegate.outsideRequests().hotKeyBindings().at("kShowShortcut"),
                  platform::HotKeyBinder::BindResult::Bound);
        window.windowController().hide();
        hiddenBeforeThePress = !window.windowController().isVisible();
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+shift+j")});
        ASSERT_TRUE(xdotool.waitForFinished(30000));
        const QDeadlineTimer deadline(30000);
        while (!window.windowController().isVisible() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        shownByThePress = window.windowController().isVisible();
    });

    platform::UserDefaults::standard().removeObject("kShowShortcut");
    platform::HotKeyBinder::setShared(nullptr);
    EXPECT_TRUE(hiddenBeforeThePress);
    EXPECT_TRUE(shownByThePress);
}

// Quitting while a hot key is bound, with other windows open, ends the
// application. The main window then hides instead of closing when the user
// closes it; had it refused the quit's close as well, Qt would have stopped
// closing the other windows and kept running with them, depending only on
// the order it met the windows in.
TEST_F(ApplicationRun, QuittingWhileAHotKeyIsBoundEndsTheApplicationWithOtherWindowsOpen) {
    support::PrivateXServer server;
    if (const std::string missing = useHotKeyDisplay(server); !missing.empty()) {
        GTEST_SKIP() << missing;
    }
    platform::UserDefaults::standard().setString("Ctrl+Alt+Shift+J", "kShowShortcut");
    int windowsLeftOpen = -1;
    bool mainWindowLeftOpen = true;

    const int status = startOffscreen([&](AppDelegate& delegate, MainWindow& window) {
        QTimer::singleShot(0, [&] {
            ASSERT_EQ(delegate.outsideRequests().hotKeyBindings().at("kShowShortcut"),
                      platform::HotKeyBinder::BindResult::Bound);
            // Enough other windows that the main one is almost never the last
            // Qt meets.
            std::vector<QWidget*> others;
            for (int index = 0; index < 24; ++index) {
                others.push_back(new QWidget);
                others.back()->show();
            }
            delegate.termination().terminate();
            windowsLeftOpen = static_cast<int>(std::count_if(
                others.begin(), others.end(), [](const QWidget* other) { return other->isVisible(); }));
            mainWindowLeftOpen = window.windowController().isVisible();
            qDeleteAll(others);
            // Ends the loop whatever the quit did, so a fault fails the case
            // instead of hanging it.
            QCoreApplication::exit(0);
        });
    });

    platform::UserDefaults::standard().removeObject("kShowShortcut");
    platform::HotKeyBinder::setShared(nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(windowsLeftOpen, 0);
    EXPECT_FALSE(mainWindowLeftOpen);
}

// The clipboard hot key pressed in another program opens the palette on the
// clipboard's text.
TEST_F(ApplicationRun, TheClipboardHotKeyPressedInAnotherProgramOpensThePalette) {
    support::PrivateXServer server;
    if (const std::string missing = useHotKeyDisplay(server); !missing.empty()) {
        GTEST_SKIP() << missing;
    }
    platform::UserDefaults::standard().setString("Ctrl+Alt+Shift+V", "kTransformClipboard");
    bool opened = false;
    bool fromTheClipboard = false;

    runApplication([&](AppDelegate& delegate, MainWindow&) {
        ASSERT_EQ(delegate.outsideRequests().hotKeyBindings().at("kTransformClipboard"),
                  platform::HotKeyBinder::BindResult::Bound);
        platform::Pasteboard::general().setString(QStringLiteral("from another program"));
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+shift+v")});
        ASSERT_TRUE(xdotool.waitForFinished(30000));
        const QDeadlineTimer deadline(30000);
        while (!delegate.palette().commandPickerWindowController().isVisible() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        opened = delegate.palette().commandPickerWindowController().isVisible();
        fromTheClipboard = delegate.outsideRequests().isProccessingClipboard();
    });

    platform::UserDefaults::standard().removeObject("kTransformClipboard");
    platform::HotKeyBinder::setShared(nullptr);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(fromTheClipboard);
}

// Under X11 the first key pressed has the compose table read (a file of
// thousands of sequences: milliseconds of parsing, more on a busy machine)
// unless it was read before. The note that has the focus waits for typing
// with the table read, so that the first key costs what the others cost.
// The table here is a file of the test's own, watched for being opened while
// no key is pressed.
TEST_F(ApplicationRun, TheComposeTableIsReadBeforeTheFirstKeyIsTyped) {
    support::PrivateXServer server;
    if (server.display().empty()) {
        GTEST_SKIP() << "Xvfb is not installed or did not start";
    }
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        GTEST_SKIP() << "xdotool is not installed";
    }
    QTemporaryDir folder;
    const QString table = folder.filePath(QStringLiteral("Compose"));
    {
        QFile file(table);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<Multi_key> <a> <e> : \"\xc3\xa6\"\n");
    }
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(table).constData(), IN_OPEN), 0);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(server.display()));
    environment.insert(QStringLiteral("QT_IM_MODULE"), QStringLiteral("compose"));
    environment.insert(QStringLiteral("XCOMPOSEFILE"), table);
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(SCRIVLOOM_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted());
    // The window is given the focus, as a click on it would give it.
    QProcess xdotool;
    xdotool.setProcessEnvironment(environment);
    xdotool.start(QStringLiteral("xdotool"),
                  {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                   QStringLiteral("--pid"), QString::number(program.processId()), QStringLiteral("."),
                   QStringLiteral("windowfocus")});
    const bool focused = xdotool.waitForFinished(60000) && xdotool.exitCode() == 0;
    bool opened = false;
    const QDeadlineTimer deadline(30000);
    while (focused && !opened && !deadline.hasExpired() && program.state() == QProcess::Running) {
        pollfd change{watch, POLLIN, 0};
        if (::poll(&change, 1, 100) > 0) {
            char events[4096];
            opened = ::read(watch, events, sizeof events) > 0;
        }
    }
    program.kill();
    program.waitForFinished();
    ::close(watch);

    ASSERT_TRUE(focused) << xdotool.readAllStandardError().toStdString();
    EXPECT_TRUE(opened) << "the compose table was not read before a key was typed";
}

}  // namespace
