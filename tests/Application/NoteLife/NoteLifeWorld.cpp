#include "tests/Application/NoteLife/NoteLifeWorld.h"

#include <pthread.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>

#include "Application/Commands/Settings.h"
#include "Application/Editor/Note.h"
#include "Application/Editor/NoteSize.h"
#include "Application/Editor/TextEditorViewController.h"
#include "Application/Shell/AppDelegate.h"
#include "Application/Shell/CommandRunner.h"
#include "Application/Shell/CompletionKind.h"
#include "Application/Shell/InputSheet.h"
#include "Application/Shell/OutsideRequests.h"
#include "Application/Shell/ServicesProvider.h"
#include "Application/Shell/Termination.h"
#include "Platform/AppKit/FilePanels.h"
#include "Platform/AppKit/TerminationSignals.h"
#include "Platform/CloudKit/FolderRecordStore.h"
#include "Platform/CloudKit/ServiceQueue.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/FaultPoints.h"
#include "tests/Application/Shell/ShellTestDoubles.h"
#include "tests/support/CommandRunner.h"
#include "tests/support/PrivateSessionBus.h"

namespace note_life {
namespace {

namespace fs = std::filesystem;
using Kind = Event::Kind;

// This machine's notes may hold this much, so that a text too large for
// them is cheap to write.
constexpr std::uint64_t kLargestHere = 64 * 1024;
// The editor saves this long after the first unsaved change.
constexpr double kSaveDelay = 5.0;

// What the fault points do in this process: fail the writes in a full
// folder, and take the disk as a crash leaves it at an armed point. Set from
// the main thread, read from whichever thread writes.
struct Faults {
    std::mutex mutex;
    fs::path fullFolder;
    // Only writes into these folders count: the other machine's process
    // is not this one.
    std::vector<fs::path> ownFolders;
    int crashPoint = -1;
    // Which files' writes count (fileKindOf); 0: all.
    int crashFileKind = 0;
    int crashCountdown = 0;
    std::function<void()> crashHere;
    bool crashed = false;
    double crashedAt = 0;
    // While the world writes (the other machine, a sync tool), no write
    // counts as this process's.
    bool worldWrites = false;
};

Faults& faults() {
    static Faults state;
    return state;
}

bool isUnder(const fs::path& file, const fs::path& folder) {
    const std::string text = file.lexically_normal().string();
    const std::string prefix = folder.lexically_normal().string() + "/";
    return text.starts_with(prefix);
}

bool isKeptCopy(const fs::path& file) {
    const std::string name = file.filename().string();
    return !name.starts_with(".") &&
           (name.find(".unsent-") != std::string::npos || name.find(".unreadable-") != std::string::npos);
}

// 1: the note file, 2: the record, 3: a kept copy, 4: the settings.
int fileKindOf(const fs::path& file) {
    const std::string name = file.filename().string();
    return name == "text.txt"                  ? 1
           : name == "ckNoteRecordName.record" ? 2
           : isKeptCopy(file)                  ? 3
           : name == "Defaults.plist"          ? 4
                                               : 5;
}

int faultAt(platform::faults::Point point, const fs::path& file) {
    Faults& state = faults();
    std::lock_guard lock(state.mutex);
    if (state.worldWrites) {
        return 0;
    }
    const bool own = std::any_of(state.ownFolders.begin(), state.ownFolders.end(),
                                 [&file](const fs::path& folder) { return isUnder(file, folder); });
    if (!own) {
        return 0;
    }
    if (state.crashPoint == int(point) &&
        (state.crashFileKind == 0 || state.crashFileKind == fileKindOf(file)) && state.crashCountdown > 0 &&
        --state.crashCountdown == 0) {
        state.crashed = true;
        state.crashedAt = platform::Dispatch::clock().now();
        if (state.crashHere) {
            state.crashHere();
        }
    }
    if (point == platform::faults::Point::Write && !state.fullFolder.empty() &&
        isUnder(file, state.fullFolder)) {
        return ENOSPC;
    }
    return 0;
}

// The world's own writes, which no fault point of this process counts.
class WorldWrites {
public:
    WorldWrites() { set(true); }
    ~WorldWrites() { set(false); }
    WorldWrites(const WorldWrites&) = delete;
    WorldWrites& operator=(const WorldWrites&) = delete;

private:
    static void set(bool on) {
        std::lock_guard lock(faults().mutex);
        faults().worldWrites = on;
    }
};

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool isLink(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Copies the tree `from` into `to`, links as links; files that vanish
// meanwhile are passed over.
void copyTree(const fs::path& from, const fs::path& to) {
    std::error_code status;
    fs::create_directories(to, status);
    for (fs::recursive_directory_iterator it(from, status), end; !status && it != end; it.increment(status)) {
        const fs::path target = to / fs::relative(it->path(), from, status);
        std::error_code ignored;
        if (it->is_symlink(ignored)) {
            fs::copy_symlink(it->path(), target, ignored);
        } else if (it->is_directory(ignored)) {
            fs::create_directories(target, ignored);
        } else {
            fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, ignored);
        }
    }
}

void emptyFolder(const fs::path& folder) {
    std::error_code status;
    for (fs::directory_iterator it(folder, status), end; !status && it != end; it.increment(status)) {
        std::error_code ignored;
        fs::remove_all(it->path(), ignored);
    }
}

// Every regular file below `folder`, links not followed.
std::vector<SeenFile> filesBelow(const fs::path& folder) {
    std::vector<SeenFile> files;
    std::error_code status;
    for (fs::recursive_directory_iterator it(folder, status), end; !status && it != end;
         it.increment(status)) {
        std::error_code ignored;
        if (!it->is_symlink(ignored) && it->is_regular_file(ignored)) {
            files.emplace_back(it->path(), readAll(it->path()));
        }
    }
    return files;
}

QString linesOf(const QString& text, const std::function<void(QStringList&)>& change) {
    QStringList lines = text.split(u'\n');
    change(lines);
    return lines.join(u'\n');
}

// The whole-note commands a run may start: what each makes of the note.
QString commandResult(int choice, const QString& text) {
    switch (choice) {
        case 0:
            return linesOf(text, [](QStringList& lines) { lines.sort(); });
        case 1:
            return linesOf(text, [](QStringList& lines) {
                lines.sort();
                std::reverse(lines.begin(), lines.end());
            });
        case 2:
            return linesOf(text, [](QStringList& lines) { std::reverse(lines.begin(), lines.end()); });
        case 3:
            return text.toUpper();
        case 4:
            return text.toLower();
        default:
            return linesOf(text, [](QStringList& lines) {
                lines[lines.size() / 2].prepend(QStringLiteral("* marked * "));
            });
    }
}

const char* const kMenuCommands[] = {"ReverseLines:", "SortAscending:", "Uppercase:"};

// The signals a Quit event sends, by its `choice`.
constexpr int kQuitSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The quit's question's buttons (Termination::askBeforeLosingNote), by a
// QuitAnswer's `choice`.
const QString kQuitAnswers[] = {QStringLiteral("Cancel"), QStringLiteral("Copy to Clipboard"),
                                QStringLiteral("Quit Anyway")};

// Why a text that would take the note over its limit is left out: the
// note's own limit, in the words the program names sizes with.
QString overTheLimit() {
    return QString::fromStdString("more than the " + scrivloom::sizeForPerson(kLargestHere) +
                                  " a note may hold");
}

// The person closes every file panel without choosing a file.
class PanelsClosed : public platform::FilePanelPresenter {
public:
    void beginSavePanel(const platform::SavePanel&, QWidget*,
                        std::function<void(std::optional<QString> path)> completion) override {
        completion(std::nullopt);
    }
    void beginOpenPanel(const platform::OpenPanel&, QWidget*,
                        std::function<void(std::optional<QString> path)> completion) override {
        completion(std::nullopt);
    }
};

// What undo and redo would do: the document they act on and its steps.
struct UndoState {
    const QTextDocument* document = nullptr;
    int undoSteps = 0;
    int redoSteps = 0;
    bool operator==(const UndoState&) const = default;
};

UndoState undoStateOf(const QTextDocument* document) {
    return {document, document->availableUndoSteps(), document->availableRedoSteps()};
}

// The person at the window: reads an alert that waits for an answer (one
// that refuses what they asked for) and presses its first button at once, so
// that the run goes on; a sheet is Qt's own, on the window, and stays until
// dismissed. What each alert said is kept in `said`.
class PersonAnswers : public platform::AlertPresenter {
public:
    explicit PersonAnswers(std::vector<QString>& said) : said_(said) {}
    int runModal(const platform::Alert& alert) override {
        said_.push_back(alert.messageText + u'\n' + alert.informativeText);
        return 0;
    }
    void beginSheet(const platform::Alert& alert, QWidget* window,
                    std::function<void(int button)> completion) override {
        sheets_.beginSheet(alert, window, std::move(completion));
    }
    void endSheet(QWidget* window) override { sheets_.endSheet(window); }

private:
    std::vector<QString>& said_;
    platform::QtAlertPresenter sheets_;
};

}  // namespace

NoteLife::NoteLife(std::uint32_t seed)
    : previousAlerts_(
          platform::AlertPresenter::setCurrent(std::make_shared<PersonAnswers>(ledger_.answered))),
      previousPanels_(platform::FilePanelPresenter::setCurrent(std::make_shared<PanelsClosed>())),
      quitOnLastWindowClosed_(QGuiApplication::quitOnLastWindowClosed()),
      random_(seed) {
    // Other programs reach this one on a session bus of the test's own.
    if (support::privateSessionBus().empty()) {
        setUpFailure_ = "no session bus could be started";
        return;
    }
    // As the application has it: closing a window ends nothing, a quit does.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    const auto draw = [this](qsizetype least, qsizetype most) {
        return std::uniform_int_distribution<qsizetype>(least, most)(random_);
    };
    // Half the seeds make long replacements as a long note does.
    const bool small = std::uniform_int_distribution<int>(0, 1)(random_) == 1;
    slicedFrom_ = small ? draw(16, 2048) : scrivloom::Note::kSlicedFrom;
    sliceUnits_ = small ? draw(8, 512) : scrivloom::Note::kSliceUnits;
    builtFrom_ = small ? draw(16, 2048) : scrivloom::Note::kBuiltFrom;
    undoBudget_ = small ? draw(64, 8192) : scrivloom::Note::kWholeTextUndoBudget;
    support::resetCommandState();
    platform::UserDefaults::standard().setInteger(0, "defaultAction");
    platform::UserDefaults::standard().setBool(true, "disableSoundEffects");
    here_ = std::make_unique<editor_test::NoteMachine>(sync_.path(), false, &platform::Dispatch::main());
    here_->setLargestNote(kLargestHere);
    {
        std::lock_guard lock(faults().mutex);
        faults().fullFolder.clear();
        faults().crashPoint = -1;
        faults().crashCountdown = 0;
        faults().crashed = false;
        faults().ownFolders = {here_->home(), sync_.path()};
        faults().crashHere = [this] { takeSnapshot(); };
    }
    platform::faults::setHook(faultAt);
    fs::create_directories(here_->noteFile().parent_path());
    support::writeFile(here_->noteFile(), "the note as it was\n");
    startProcess();
    if (setUpFailure_) {
        return;
    }
    {
        WorldWrites world;
        other_ = std::make_unique<editor_test::NoteMachine>(sync_.path());
        if (!other_->start()) {
            setUpFailure_ = "the other machine did not start";
            return;
        }
    }
    goodRecords_.push_back(readAll(sync_ / "ckNoteRecordName.record"));
    ledger_.privateWords.insert(QStringLiteral("zs1z"));
    support::writeFile(outside_ / "private.txt", "zs1z: a private file outside the sync folder\n");
}

NoteLife::~NoteLife() {
    endProcess();
    editor_test::settle();
    platform::faults::setHook(nullptr);
    platform::AlertPresenter::setCurrent(previousAlerts_);
    platform::FilePanelPresenter::setCurrent(previousPanels_);
    QGuiApplication::setQuitOnLastWindowClosed(quitOnLastWindowClosed_);
    std::lock_guard lock(faults().mutex);
    faults().crashHere = {};
}

// ----- This machine's process

void NoteLife::startProcess() {
    ++generation_;
    delegate_ = std::make_unique<scrivloom::AppDelegate>();
    window_ = std::make_unique<QWidget>();
    window_->resize(700, 500);
    auto* column = new QVBoxLayout(window_.get());
    editor_ = new scrivloom::TextEditorViewController(
        host_, here_->helper(), scrivloom::unavailableRecognitionEngines(), window_.get());
    column->addWidget(editor_);
    delegate_->frontWindow().setEditorLookup([this]() -> scrivloom::NotePane* { return editor_; });
    delegate_->setDataHelper(&here_->helper());
    scrivloom::Note& note = editor_->note();
    note.slicedFrom = slicedFrom_;
    note.sliceUnits = sliceUnits_;
    note.builtFrom = builtFrom_;
    note.wholeTextUndoBudget = undoBudget_;
    // Wired as the application's start wires them.
    scrivloom::Termination& termination = delegate_->termination();
    termination.setExitApplication([this] { exitAsked_ = true; });
    signals_ =
        std::make_unique<platform::TerminationSignals>([&termination] { termination.terminateForSignal(); },
                                                       [&termination] { termination.endForSignalAgain(); });
    QObject::connect(&termination, &scrivloom::Termination::noteKeptForQuit, signals_.get(),
                     &platform::TerminationSignals::quitKept);
    QObject::connect(&termination, &scrivloom::Termination::quitCalledOff, signals_.get(),
                     &platform::TerminationSignals::quitCalledOff);
    services_ = std::make_unique<scrivloom::ServicesProvider>(delegate_->outsideRequests(), [] {});
    if (services_->registerOnSessionBus() != platform::ServicesEndpoint::Registration::Registered) {
        setUpFailure_ = "the services could not be offered on the session bus";
    }
    window_->show();
    window_->activateWindow();
    editor_->textView()->setFocus();
    if (!platform::MainLoop::runUntil([this] { return !editor_->textView()->isLoading(); }) ||
        !editor_test::settle()) {
        setUpFailure_ = "the note did not load";
        return;
    }
    settleWindows();
    noticesBefore_ = noticeTexts();
}

void NoteLife::endProcess() {
    command_.reset();
    services_.reset();
    signals_.reset();
    delegate_.reset();
    editor_ = nullptr;
    window_.reset();
    opened_.clear();
    windowsSeen_.clear();
    held_ = false;
    exitAsked_ = false;
    toldLost_ = false;
    quitBySignal_ = false;
}

void NoteLife::crashIfDue() {
    bool crashed = false;
    double crashedAt = 0;
    {
        std::lock_guard lock(faults().mutex);
        crashed = std::exchange(faults().crashed, false);
        crashedAt = faults().crashedAt;
    }
    if (crashed) {
        crash(crashedAt);
    }
}

void NoteLife::takeSnapshot() {
    emptyFolder(snapshot_.path());
    copyTree(here_->home(), snapshot_ / "home");
    copyTree(sync_.path(), snapshot_ / "sync");
}

void NoteLife::putBackSnapshot() {
    emptyFolder(here_->home());
    emptyFolder(sync_.path());
    copyTree(snapshot_ / "home", here_->home());
    copyTree(snapshot_ / "sync", sync_.path());
}

void NoteLife::crash(std::optional<double> takenAt, Losing losing, const std::function<void()>& whileDown) {
    const bool savesFailed = editor_ != nullptr && editor_->saveFailure().has_value();
    if (!takenAt) {
        // A fault point that took the disk earlier in this event (at a start
        // that this event's own ending follows) ended the process there: the
        // disk is as the point left it, not as it is now, and the crash is
        // one at a write.
        std::lock_guard lock(faults().mutex);
        if (std::exchange(faults().crashed, false)) {
            takenAt = faults().crashedAt;
            losing = Losing::Recent;
        }
    }
    if (!takenAt) {
        editor_test::settle();
        takeSnapshot();
        takenAt = platform::Dispatch::clock().now();
    }
    endProcess();
    here_->relaunch([&] {
        // What the ended process still had under way finishes here, and is
        // then undone: a crash left the disk as the snapshot has it. Its
        // writes are no longer this process's, so no fault point counts them
        // (one would take the disk as the undone writes left it).
        WorldWrites undone;
        editor_test::settle();
        platform::Dispatch::drainMain();
        editor_test::settle();
        putBackSnapshot();
        forgetLostTyping(*takenAt, losing, savesFailed);
        if (whileDown) {
            whileDown();
        }
    });
    startProcess();
}

void NoteLife::forgetLostTyping(double takenAt, Losing losing, bool savesFailed) {
    // What the next start finds is on disk, whatever put it there.
    const std::set<QString> takenOffDisk = std::exchange(takenOffDisk_, {});
    if (losing == Losing::Nothing) {
        return;
    }
    // Typing younger than the save delay may be lost, and so may all typing
    // not on disk once saves failed (the person was told). On disk means
    // where rule 1 looks, the note's file and the kept copies: a copy's
    // temporary file that the crash left unrenamed, or an upload's asset,
    // holds the words where the next start never finds them.
    std::vector<QString> onDisk;
    for (const auto& [path, bytes] : filesBelow(here_->home())) {
        if (path == here_->noteFile() || isKeptCopy(path)) {
            onDisk.push_back(QString::fromUtf8(bytes).toLower());
        }
    }
    for (auto it = ledger_.typedWords.begin(); it != ledger_.typedWords.end();) {
        const bool young = typedAt_[*it] > takenAt - kSaveDelay - 0.25;
        const bool saved = std::any_of(onDisk.begin(), onDisk.end(),
                                       [&it](const QString& text) { return text.contains(*it); });
        const bool mayLose = losing == Losing::Unsaved || young || savesFailed || takenOffDisk.contains(*it);
        it = !saved && mayLose ? ledger_.typedWords.erase(it) : std::next(it);
    }
}

void NoteLife::endAsTheApplicationEnds() {
    // MainWindow::saveBeforeQuitting: rearranging never saved ends as a
    // cancel, and the note's changes are written and waited for.
    if (held_) {
        held_ = false;
        editor_->releaseHeldChanges(std::nullopt);
    }
    editor_->saveBeforeEnd();
    // The settings saved off the main thread reach their file.
    here_->defaults().flush();
    crash(std::nullopt, toldLost_ ? Losing::Unsaved : Losing::Nothing);
}

// ----- The person

QWidget* NoteLife::keyboardFocus() const {
    if (QWidget* focus = QApplication::focusWidget()) {
        return focus;
    }
    if (QWidget* active = QApplication::activeWindow()) {
        return active;
    }
    return editor_->textView();
}

bool NoteLife::personOpened(const QWidget* widget) const {
    for (const QPointer<QWidget>& opened : opened_) {
        if (opened != nullptr && (widget == opened || opened->isAncestorOf(widget))) {
            return true;
        }
    }
    return false;
}

void NoteLife::press(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    QWidget* target = keyboardFocus();
    const bool toNote = target == editor_->textView() || editor_->textView()->isAncestorOf(target) ||
                        target == editor_->textView()->viewport();
    if (!toNote && !personOpened(target)) {
        std::string where = target->metaObject()->className();
        if (const auto* box = qobject_cast<const QMessageBox*>(target->window())) {
            where += " of \"" + box->text().left(80).toStdString() + "\"";
        }
        ledger_.strayKeys.push_back("'" + (text.isEmpty() ? std::string("^") : text.toStdString()) + "' to " +
                                    where);
    }
    const std::vector<QWidget*> before = noticeWidgets();
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &up);
    // A notice that comes as the answer to a key was asked for.
    for (QWidget* notice : noticeWidgets()) {
        if (std::find(before.begin(), before.end(), notice) == before.end()) {
            opened_.emplace_back(notice);
        }
    }
    settleWindows();
}

void NoteLife::typeWords(int words, int keysPerSecond) {
    if (held_) {
        // The rearranging window has the keyboard.
        return;
    }
    for (int i = 0; i < words; ++i) {
        // An ended application, or a window not on show, takes no keys: the
        // person stops. The note's window stays on show through a quit's
        // save, and the person types on.
        if (exitAsked_ || !window_->isVisible()) {
            return;
        }
        const QString word = QStringLiteral("t%1q").arg(++nextWord_);
        if (keyboardFocus() == editor_->textView()) {
            editor_->textView()->moveCursor(QTextCursor::End);
        }
        // A word begins apart from the text before it (a line the other
        // machine wrote ends without a break), so that it is found whole.
        const QString text = editor_->note().text();
        const QString keys = text.isEmpty() || text.back().isSpace() ? word + u' ' : u' ' + word + u' ';
        for (const QChar character : keys) {
            press(int(character.toUpper().unicode()), Qt::NoModifier, QString(character));
            // The seed moves each key a little off the typist's beat.
            const double jitter = std::uniform_real_distribution<double>(0.7, 1.3)(random_);
            advance(jitter / keysPerSecond);
        }
        if (editor_->note().text().toLower().contains(word)) {
            ledger_.typedWords.insert(word);
            typedAt_[word] = platform::Dispatch::clock().now();
        }
    }
}

void NoteLife::byPerson(const std::function<void()>& action) {
    const QString beforeText = editor_->note().text().toLower();
    const std::set<QString> before = wordsIn(beforeText);
    const std::vector<QWidget*> noticesBefore = noticeWidgets();
    // What the action replaced may not be the note as it was before it: the
    // action lets the main loop run first (another program's request comes
    // through it), and a pulled text that waited there, or behind a preview
    // the action ends, goes into the note just before the action replaces
    // it. Every text the note held on the way counts as taken out by it.
    QString heldOnTheWay;
    const QMetaObject::Connection watching =
        QObject::connect(&editor_->note(), &scrivloom::Note::changed,
                         [this, &heldOnTheWay] { heldOnTheWay += u'\n' + editor_->note().text().toLower(); });
    action();
    QObject::disconnect(watching);
    for (QWidget* notice : noticeWidgets()) {
        if (std::find(noticesBefore.begin(), noticesBefore.end(), notice) == noticesBefore.end()) {
            opened_.emplace_back(notice);
        }
    }
    const QString afterText = editor_->note().text().toLower();
    const std::set<QString> after = wordsIn(afterText);
    // A word is taken out as the ledger found it: anywhere in the text, also
    // typed on to the end of the word before it.
    const auto takenOut = [&beforeText, &heldOnTheWay, &afterText](const QString& word) {
        return (beforeText.contains(word) || heldOnTheWay.contains(word)) && !afterText.contains(word);
    };
    std::erase_if(ledger_.typedWords, takenOut);
    std::erase_if(ledger_.remoteWords, takenOut);
    // A word that comes into the note now is as young as a key typed now:
    // a crash may lose it until a save is due (a paste, a redo, a text
    // handed over or sent; an old word brought back is a change of now).
    const double now = platform::Dispatch::clock().now();
    for (const QString& word : after) {
        if (!before.contains(word)) {
            const bool typed = word.startsWith(u't');
            (typed ? ledger_.typedWords : ledger_.remoteWords).insert(word);
            if (typed) {
                typedAt_[word] = now;
            }
        }
    }
    settleWindows();
}

void NoteLife::dismissOldestNotice() {
    for (QWidget* notice : noticeWidgets()) {
        if (notice == quitQuestion()) {
            continue;
        }
        if (auto* box = qobject_cast<QMessageBox*>(notice)) {
            ledger_.dismissed.push_back(box->text() + u'\n' + box->informativeText());
            const QList<QAbstractButton*> buttons = box->buttons();
            if (!buttons.isEmpty()) {
                buttons.front()->click();
            }
        } else if (auto* button = qobject_cast<QAbstractButton*>(notice)) {
            ledger_.dismissed.push_back(textOf(button));
            button->click();
        } else {
            continue;
        }
        break;
    }
    settleWindows();
}

void NoteLife::commandBegins(int choice) {
    // One run at a time: the person starts none while one is under way (a
    // prompt waiting counts).
    if (command_ != nullptr || held_ || delegate_->runner().isRunPending()) {
        return;
    }
    command_ = std::make_shared<shelltest::ScriptedCommand>();
    command_->completesAtOnce = false;
    commandChoice_ = choice;
    delegate_->runner().runCommand(command_, scrivloom::CompletionKind::SuccessOnly);
    settleWindows();
}

void NoteLife::commandEnds() {
    if (command_ == nullptr) {
        return;
    }
    const std::shared_ptr<shelltest::ScriptedCommand> command = std::move(command_);
    const QString input = command->inputs.empty() ? QString() : command->inputs.back();
    byPerson([&] { command->finish(commandResult(commandChoice_, input), true); });
}

void NoteLife::menuCommand(int choice) {
    if (command_ != nullptr || held_ || delegate_->runner().isRunPending()) {
        return;
    }
    byPerson([&] {
        delegate_->perform(kMenuCommands[choice]);
        waitForRuns();
    });
    // The loop turns on after the run's result, as the window's does: a
    // copy the run's wait kept is told on the main queue's next turn.
    advance(0);
}

void NoteLife::waitForRuns() {
    // A run's result may come back through Qt's event loop as well as the
    // main queue.
    platform::MainLoop::runUntil([this] {
        QApplication::processEvents();
        return !delegate_->runner().isRunPending();
    });
}

void NoteLife::prompt() {
    if (command_ != nullptr || held_ || delegate_->runner().isRunPending()) {
        return;
    }
    delegate_->perform("PrependLinesWith:");
    for (scrivloom::InputSheet* sheet : window_->findChildren<scrivloom::InputSheet*>()) {
        opened_.emplace_back(sheet);
    }
    settleWindows();
}

void NoteLife::answerPrompt(bool ok) {
    for (scrivloom::InputSheet* sheet : window_->findChildren<scrivloom::InputSheet*>()) {
        if (!sheet->isVisible()) {
            continue;
        }
        byPerson([&] {
            if (ok) {
                sheet->setInput(QStringLiteral("> "));
                sheet->pressOK();
            } else {
                sheet->pressCancel();
            }
            waitForRuns();
        });
        return;
    }
}

void NoteLife::hold() {
    if (held_ || command_ != nullptr) {
        return;
    }
    // What is on show as the rearranging begins was said before it, also
    // what came since the windows last settled (a pull's notice told while
    // the last event waited for the store).
    noticesBefore_ = noticeTexts();
    editor_->holdChanges();
    held_ = true;
    settleWindows();
}

void NoteLife::release(int choice) {
    if (!held_) {
        return;
    }
    held_ = false;
    byPerson([&] {
        if (choice == 0) {
            editor_->releaseHeldChanges(std::nullopt);
        } else if (choice == 1) {
            editor_->releaseHeldChanges(editor_->note().text());
        } else {
            editor_->releaseHeldChanges(commandResult(2, editor_->note().text()));
        }
    });
    // The click's loop turns on: the pulled text kept aside as the
    // rearranging ends is listed at once and told on the main queue's next
    // turn, before the person could do anything more.
    advance(0);
}

std::optional<QString> NoteLife::earlierText(int stepsBack) const {
    if (earlierTexts_.size() < std::size_t(stepsBack) + 1) {
        return std::nullopt;
    }
    return earlierTexts_[earlierTexts_.size() - 1 - std::size_t(stepsBack)];
}

bool NoteLife::deliverSignal(int number) {
    struct sigaction action {};
    ::sigaction(number, nullptr, &action);
    if (action.sa_handler == SIG_IGN) {
        return true;
    }
    if (action.sa_handler == SIG_DFL || (action.sa_flags & SA_SIGINFO) != 0) {
        return false;
    }
    // Blocked while its handler runs, as the kernel blocks it: should the
    // handler end the process with the default action (signal() and
    // raise()), the signal stays pending here, where it is seen and taken
    // away, instead of ending the test's process.
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, number);
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &only, &before);
    action.sa_handler(number);
    sigset_t pending;
    sigpending(&pending);
    const bool ended = sigismember(&pending, number) == 1;
    if (ended) {
        const timespec now{};
        sigtimedwait(&only, nullptr, &now);
        // The watcher, which put the default action in place, goes with the
        // process and puts back what was before it.
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return !ended;
}

void NoteLife::quit(int choice) {
    if (choice == 3) {
        // The quit item (the application's quit route): the person asked.
        byPerson([&] { delegate_->termination().terminate(); });
        return;
    }
    quitBySignal_ = true;
    if (!deliverSignal(kQuitSignals[choice])) {
        // Its default action ended the process on the spot, with the disk
        // as it is now.
        takeSnapshot();
        crash(platform::Dispatch::clock().now(), Losing::Nothing);
        return;
    }
    // The watcher reads what its handler wrote on the main thread's loop.
    QApplication::processEvents();
    advance(0);
}

QWidget* NoteLife::quitQuestion() const {
    const std::vector<QWidget*> notices = noticeWidgets();
    const std::vector<QString> texts = noticeTexts();
    for (std::size_t i = 0; i < notices.size(); ++i) {
        if (texts[i].startsWith(QStringLiteral("The note could not be saved."))) {
            return notices[i];
        }
    }
    return nullptr;
}

void NoteLife::answerQuit(int choice) {
    QWidget* question = quitQuestion();
    if (question == nullptr) {
        return;
    }
    const QString words = textOf(question);
    // Read and answered: the copy it names has been told.
    ledger_.dismissed.push_back(words);
    for (QAbstractButton* button : question->parentWidget()->findChildren<QAbstractButton*>()) {
        if (button->text() == kQuitAnswers[choice]) {
            toldLost_ = choice == 2 && words.contains(QStringLiteral("are lost"));
            byPerson([&] { button->click(); });
            return;
        }
    }
}

void NoteLife::displayEnds() {
    // The rescue the application arms for an exit() from under it: the
    // quit's hooks, then the note its file would not take kept elsewhere,
    // then the settings written; the process ends there.
    if (held_) {
        held_ = false;
        editor_->releaseHeldChanges(std::nullopt);
    }
    editor_->saveBeforeEnd();
    editor_->keepNoteNotSaved();
    here_->defaults().flush();
    crash(std::nullopt, Losing::Nothing);
}

void NoteLife::paste(bool over) {
    if (held_ || exitAsked_ || !window_->isVisible()) {
        return;
    }
    const QString word = QStringLiteral("t%1q").arg(++nextWord_);
    const QString text =
        over ? word + QString(qsizetype(kLargestHere), u'p') : word + QStringLiteral(" pasted ");
    QGuiApplication::clipboard()->setText(text);
    if (keyboardFocus() == editor_->textView()) {
        editor_->textView()->moveCursor(QTextCursor::End);
    }
    // A replacement still under way goes in before any edit: its step is
    // the note's before the paste, not one the paste made.
    editor_->note().finishReplacement();
    const QString noteBefore = editor_->note().text();
    const UndoState undoBefore = undoStateOf(editor_->textView()->document());
    // Refused for its size alone: nothing else refuses it.
    const bool refusedForSize = over && !delegate_->runner().isRunPending() &&
                                !editor_->textView()->isPreviewing() &&
                                keyboardFocus() == editor_->textView();
    const std::vector<QString> noticesBefore = noticeTexts();
    const std::size_t answeredBefore = ledger_.answered.size();
    byPerson([&] { press(Qt::Key_V, Qt::ControlModifier, {}); });
    if (!over) {
        return;
    }
    const UndoState undoAfter = undoStateOf(editor_->textView()->document());
    if (editor_->note().text() != noteBefore) {
        ledger_.refusedEditChanges.push_back("a paste over the note's limit changed the note");
    }
    if (undoAfter != undoBefore) {
        std::ostringstream change;
        change << "a paste over the note's limit changed what undo and redo do: "
               << (undoAfter.document != undoBefore.document ? "another document, " : "")
               << undoBefore.undoSteps << " undo and " << undoBefore.redoSteps << " redo steps before, "
               << undoAfter.undoSteps << " and " << undoAfter.redoSteps << " after";
        ledger_.refusedEditChanges.push_back(change.str());
    }
    if (refusedForSize) {
        ledger_.refusals.push_back(
            {"a paste over the note's limit", overTheLimit(), saidSince(noticesBefore, answeredBefore)});
    }
}

QString NoteLife::saidSince(const std::vector<QString>& before, std::size_t answered) const {
    QString said;
    for (const QString& notice : noticeTexts()) {
        if (std::find(before.begin(), before.end(), notice) == before.end()) {
            said += notice + u'\n';
        }
    }
    for (std::size_t i = answered; i < ledger_.answered.size(); ++i) {
        said += ledger_.answered[i] + u'\n';
    }
    return said;
}

void NoteLife::byAnotherProgram(const std::function<void()>& action) {
    const std::size_t openedBefore = opened_.size();
    byPerson(action);
    // What the window says of another program's request comes unasked.
    opened_.resize(std::min(opened_.size(), openedBefore));
}

// ----- The world

void NoteLife::advance(double seconds) {
    platform::MainLoop::advance(seconds);
    clock_ += seconds;
    editor_test::settle();
    settleWindows();
}

void NoteLife::settleWindows() {
    QApplication::processEvents();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible() || widget == window_.get()) {
            continue;
        }
        const bool seen = std::any_of(windowsSeen_.begin(), windowsSeen_.end(),
                                      [widget](const QPointer<QWidget>& known) { return known == widget; });
        if (!seen) {
            // As a window manager gives the keyboard to a window mapped
            // over the active one.
            windowsSeen_.emplace_back(widget);
            widget->activateWindow();
            QApplication::processEvents();
        }
    }
    std::vector<QString> now = noticeTexts();
    if (held_) {
        // A notice of a cause on show folds into that notice's line as a
        // line of its own, so the folded notice's words hold what was said
        // before too: what appeared while held is each line no notice held
        // before, and a line said again is counted anew ("(2 times)").
        std::set<QString> linesBefore;
        for (const QString& notice : noticesBefore_) {
            for (const QString& line : notice.split(u'\n', Qt::SkipEmptyParts)) {
                linesBefore.insert(line);
            }
        }
        for (const QString& notice : now) {
            for (const QString& line : notice.split(u'\n', Qt::SkipEmptyParts)) {
                if (!linesBefore.contains(line)) {
                    ledger_.saidWhileHeld.push_back(line);
                }
            }
        }
    }
    noticesBefore_ = std::move(now);
}

std::vector<QWidget*> NoteLife::noticeWidgets() const {
    std::vector<QWidget*> notices;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && qobject_cast<QMessageBox*>(widget) != nullptr) {
            notices.push_back(widget);
        }
    }
    if (editor_ != nullptr) {
        // Notices in the window's bar: a line with a button that dismisses
        // it, or a question with a button for each answer, its first
        // standing for the line.
        std::vector<const QWidget*> lines;
        for (QAbstractButton* button : editor_->saveFailureBar()->findChildren<QAbstractButton*>()) {
            const QWidget* line = button->parentWidget();
            if (button->isVisible() && std::find(lines.begin(), lines.end(), line) == lines.end()) {
                lines.push_back(line);
                notices.push_back(button);
            }
        }
    }
    return notices;
}

QString NoteLife::textOf(const QWidget* notice) {
    if (const auto* box = qobject_cast<const QMessageBox*>(notice)) {
        return box->text() + u'\n' + box->informativeText();
    }
    QString words;
    for (const QLabel* label : notice->parentWidget()->findChildren<QLabel*>()) {
        words += label->text() + u'\n';
    }
    return words;
}

std::vector<QString> NoteLife::noticeTexts() const {
    std::vector<QString> texts;
    for (QWidget* notice : noticeWidgets()) {
        texts.push_back(textOf(notice));
    }
    return texts;
}

void NoteLife::watchReports(double after) {
    if (after <= 0) {
        here_->helper().pullIfEnabled();
        editor_test::settle();
        settleWindows();
        return;
    }
    platform::Dispatch::main().asyncAfter(after, [this, generation = generation_] {
        if (generation == generation_) {
            here_->helper().pullIfEnabled();
        }
    });
}

void NoteLife::pullUpToHandOver() {
    here_->helper().pullIfEnabled();
    std::promise<void> reached;
    platform::cloudkit::serviceQueue().async([&reached] { reached.set_value(); });
    reached.get_future().wait();
    // Behind all the pull posted to the main queue (its hand-over, the
    // notice of a copy it kept): gone once the main queue turned.
    auto waits = std::make_shared<bool>(true);
    platform::Dispatch::main().async([waits] { *waits = false; });
    handOverWaits_ = waits;
}

void NoteLife::mendRecord() {
    const fs::path record = sync_ / "ckNoteRecordName.record";
    if (isLink(record)) {
        // A link is mended to the record it took the place of, which may be
        // this machine's upload, newer than the other machine's last: put
        // back as it was, not rolled back unseen (that is an older record
        // put back, an event of its own whose words the ledger lets go).
        putRecord(linkedOver_.empty() ? goodRecords_.back() : linkedOver_);
        return;
    }
    const std::string current = readAll(record);
    // What this machine wrote since is a good record too; only an older
    // record is put right.
    if (current != goodRecords_.back() &&
        std::find(goodRecords_.begin(), goodRecords_.end(), current) != goodRecords_.end()) {
        putRecord(goodRecords_.back());
    }
}

void NoteLife::otherMachineWrites(const QString& extra) {
    crashIfDue();
    WorldWrites world;
    mendRecord();
    other_->helper().pullIfEnabled();
    editor_test::settle();
    QStringList lines = QString::fromStdString(readAll(other_->noteFile())).split(u'\n');
    lines.removeIf([](const QString& line) { return line.startsWith(u'~'); });
    const QString word = QStringLiteral("r%1q").arg(++nextWord_);
    const QString text = lines.join(u'\n') + QStringLiteral("\n%1 from the other machine").arg(word) + extra;
    if (other_->save(text)) {
        ledger_.remoteTexts.push_back(text);
        ledger_.remoteWords.insert(word);
        goodRecords_.push_back(readAll(sync_ / "ckNoteRecordName.record"));
    }
}

void NoteLife::putRecord(const std::string& bytes) {
    crashIfDue();
    WorldWrites world;
    const fs::path record = sync_ / "ckNoteRecordName.record";
    std::error_code ignored;
    fs::remove(record, ignored);
    platform::writeFileAtomically(record, bytes, fs::perms::owner_read | fs::perms::owner_write);
}

void NoteLife::forgetUnread() {
    const Observed seen = observe();
    std::set<QString> found = wordsIn(seen.note.value_or(QString()) + seen.noteFile + seen.record);
    for (const auto& [path, bytes] : seen.kept) {
        for (const QString& word : wordsIn(QString::fromUtf8(bytes))) {
            found.insert(word);
        }
    }
    std::erase_if(ledger_.remoteWords, [&found](const QString& word) { return !found.contains(word); });
}

void NoteLife::linkRecord(bool toRecord) {
    crashIfDue();
    WorldWrites world;
    mendRecord();
    fs::path target = outside_ / "private.txt";
    if (toRecord) {
        // A record of another folder, newer than this one's: another
        // machine's note took this folder's record and changed it.
        const fs::path folder = outside_ / "folder";
        fs::create_directories(folder);
        support::writeFile(folder / "ckNoteRecordName.record", goodRecords_.back());
        elsewhere_ = std::make_unique<editor_test::NoteMachine>(folder);
        if (!elsewhere_->start()) {
            return;
        }
        const QString word = QStringLiteral("zs%1z").arg(++nextWord_);
        ledger_.privateWords.insert(word);
        elsewhere_->save(QStringLiteral("%1 private words of another folder\n").arg(word));
        target = folder / "ckNoteRecordName.record";
    }
    const fs::path record = sync_ / "ckNoteRecordName.record";
    linkedOver_ = readAll(record);
    std::error_code ignored;
    fs::remove(record, ignored);
    fs::create_symlink(target, record, ignored);
}

void NoteLife::handFile(bool text, bool bySecondStart) {
    const fs::path file = outside_ / QStringLiteral("handed-%1").arg(++nextWord_).toStdString();
    if (text) {
        support::writeFile(file, QStringLiteral("t%1q a text handed over\n").arg(nextWord_).toStdString());
    } else {
        support::writeFile(file, std::string("\x00\x01\xff\xfe binary \x00", 14));
    }
    const QString path = QString::fromStdString(file.string());
    if (bySecondStart) {
        // Started from another terminal: what the window says of it comes
        // unasked.
        byAnotherProgram([&] {
            delegate_->outsideRequests().openFiles({path});
            advance(0);
        });
        return;
    }
    byPerson([&] { editor_->handleDrop(QUrl::fromLocalFile(path)); });
}

std::string NoteLife::sendServiceText(const QString& text) {
    QProcess client;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    client.setProcessEnvironment(environment);
    client.start(QStringLiteral(SCRIVLOOM_PROGRAM), {QStringLiteral("--service"), QStringLiteral("text")});
    client.write(text.toUtf8());
    client.closeWriteChannel();
    // This process answers the client's request as it waits: the run waits
    // for the client's end, which a guard bounds.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (client.state() != QProcess::NotRunning && std::chrono::steady_clock::now() < giveUp) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        platform::Dispatch::drainMain();
        client.waitForFinished(5);
    }
    if (client.state() != QProcess::NotRunning) {
        client.kill();
        client.waitForFinished();
        return "the client did not end";
    }
    return client.readAllStandardError().toStdString();
}

void NoteLife::serviceText(bool over) {
    const QString word = QStringLiteral("t%1q").arg(++nextWord_);
    const QString text = over ? word + QString(qsizetype(kLargestHere), u's')
                              : word + QStringLiteral(" sent from another program\n");
    const std::vector<QString> noticesBefore = noticeTexts();
    const std::size_t answeredBefore = ledger_.answered.size();
    const QString noteBefore = editor_->note().text();
    // Another program the person ran put it there, as the person's own
    // replacement: what it took out is the person's doing.
    std::string said;
    byAnotherProgram([&] { said = sendServiceText(text); });
    advance(0);
    if (over && editor_->note().text() == noteBefore && !delegate_->runner().isRunPending() && !held_) {
        ledger_.refusals.push_back(
            {"a text over the note's limit sent through --service text", overTheLimit(),
             QString::fromStdString(said) + u'\n' + saidSince(noticesBefore, answeredBefore)});
    }
}

void NoteLife::folderAway() {
    const fs::path folder = here_->noteFile().parent_path();
    const fs::path away = scratch_ / "away";
    std::error_code ignored;
    fs::remove_all(away, ignored);
    // The machine goes down; at its next start the share is not mounted.
    crash(std::nullopt, Losing::Recent, [&] { fs::rename(folder, away); });
    // Down again; the share is back where the start made a folder afresh.
    crash(std::nullopt, Losing::Recent, [&] {
        fs::remove_all(folder);
        fs::rename(away, folder);
    });
}

// ----- Events

void NoteLife::play(const Event& event) {
    switch (event.kind) {
        case Kind::Type:
            typeWords(event.amount, event.choice);
            break;
        case Kind::Wait:
            // A quit that decided to end the application ends its event
            // loop: no timer of the process runs after it.
            for (int second = 0; second < event.amount && !exitAsked_; ++second) {
                advance(1.0);
            }
            break;
        case Kind::RemoteNewer:
            otherMachineWrites({});
            watchReports(event.choice / 10.0);
            break;
        case Kind::RemoteMidway:
            otherMachineWrites({});
            pullUpToHandOver();
            break;
        case Kind::RemoteOlder:
            if (goodRecords_.size() >= 2) {
                putRecord(goodRecords_[goodRecords_.size() - 2]);
                forgetUnread();
                watchReports(0);
            }
            break;
        case Kind::RemoteSeveral:
            for (int text = 0; text < event.amount; ++text) {
                otherMachineWrites({});
                if (event.choice % 2 == 1) {
                    std::promise<void> gate;
                    platform::cloudkit::serviceQueue().async(
                        [passed = gate.get_future().share()] { passed.wait(); });
                    here_->helper().pullIfEnabled();
                    platform::MainLoop::advance(1.0);
                    gate.set_value();
                    advance(0);
                } else {
                    // The watch reports within the second, as the seed has
                    // it: the pull then meets whatever that second brings due.
                    watchReports(std::uniform_real_distribution<double>(0.05, 0.95)(random_));
                    advance(1.0);
                }
            }
            break;
        case Kind::RemoteDamaged: {
            mendRecord();
            // Cut from the record as it is, and mended to it: this machine's
            // own upload, when it wrote last, is no older record to put back.
            const std::string whole = readAll(sync_ / "ckNoteRecordName.record");
            if (whole.size() < 2) {
                break;
            }
            for (int time = 0; time < event.amount; ++time) {
                const std::size_t cut =
                    std::uniform_int_distribution<std::size_t>(1, whole.size() - 1)(random_);
                putRecord(whole.substr(0, cut));
                watchReports(0);
                advance(event.choice / 10.0);
                putRecord(whole);
                watchReports(0);
            }
            break;
        }
        case Kind::RemoteLink:
            linkRecord(event.choice % 2 == 0);
            forgetUnread();
            watchReports(0);
            break;
        case Kind::RemoteOversize:
            otherMachineWrites(QStringLiteral("\n~") + QString(qsizetype(kLargestHere), u'x'));
            watchReports(0);
            break;
        case Kind::CommandBegin:
            commandBegins(event.choice);
            break;
        case Kind::CommandEnd:
            commandEnds();
            break;
        case Kind::MenuCommand:
            menuCommand(event.choice);
            break;
        case Kind::Prompt:
            prompt();
            break;
        case Kind::PromptAnswer:
            answerPrompt(event.choice % 2 == 1);
            break;
        case Kind::Undo:
            byPerson([&] { press(Qt::Key_Z, Qt::ControlModifier, {}); });
            break;
        case Kind::Redo:
            byPerson([&] { press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, {}); });
            break;
        case Kind::Hold:
            hold();
            break;
        case Kind::Release:
            release(event.choice);
            break;
        case Kind::Preview:
            if (const std::optional<QString> earlier = earlierText(event.choice)) {
                editor_->showTemporaryText({QStringLiteral("Earlier"), QDateTime::currentDateTimeUtc(),
                                            earlier, true, std::uint64_t(event.choice)});
                settleWindows();
            }
            break;
        case Kind::PreviewEnd:
            editor_->revertTemporaryText();
            settleWindows();
            break;
        case Kind::Restore:
            if (const std::optional<QString> earlier = earlierText(event.choice)) {
                byPerson([&] {
                    editor_->restoreText({QStringLiteral("Earlier"), QDateTime::currentDateTimeUtc(), earlier,
                                          true, std::uint64_t(event.choice)});
                });
            }
            break;
        case Kind::HandedFile:
            handFile(event.choice % 2 == 0, event.choice >= 2);
            break;
        case Kind::Dismiss:
            dismissOldestNotice();
            break;
        case Kind::DiskFull: {
            std::lock_guard lock(faults().mutex);
            faults().fullFolder = here_->noteFile().parent_path();
            break;
        }
        case Kind::DiskBack: {
            std::lock_guard lock(faults().mutex);
            faults().fullFolder.clear();
            break;
        }
        case Kind::OversizeInPlace: {
            WorldWrites world;
            support::writeFile(here_->noteFile(), std::string(kLargestHere + 1024, 'o'));
            forgetUnread();
            // The typing the note's file held is in the window alone now, and
            // no save is due for it: the other program, not this one, took
            // it off the disk, and a crash before the next save loses it.
            for (const QString& word : ledger_.typedWords) {
                takenOffDisk_.insert(word);
            }
            break;
        }
        case Kind::OversizeGone:
            if (fs::file_size(here_->noteFile()) > kLargestHere) {
                fs::remove(here_->noteFile());
            }
            break;
        case Kind::Crash:
            // A question a signal's quit asks names the copy kept before it:
            // the kill a logout sends after its signal loses nothing.
            crash(std::nullopt,
                  quitBySignal_ && quitQuestion() != nullptr ? Losing::Nothing : Losing::Recent);
            break;
        case Kind::CrashAt: {
            std::lock_guard lock(faults().mutex);
            faults().crashPoint = event.choice % 3;
            faults().crashFileKind = event.choice / 3;
            faults().crashCountdown = event.amount;
            faults().crashed = false;
            break;
        }
        case Kind::Quit:
            quit(event.choice);
            break;
        case Kind::QuitAnswer:
            answerQuit(event.choice);
            break;
        case Kind::DisplayEnd:
            displayEnds();
            break;
        case Kind::ServiceText:
            serviceText(event.choice == 1);
            break;
        case Kind::Paste:
            paste(event.choice == 1);
            break;
        case Kind::FolderAway:
            folderAway();
            break;
    }
    crashIfDue();
    if (exitAsked_) {
        endAsTheApplicationEnds();
    }
    const QString text = editor_->note().text();
    if (earlierTexts_.empty() || earlierTexts_.back() != text) {
        earlierTexts_.push_back(text);
    }
}

Observed NoteLife::observe() {
    Observed seen;
    if (editor_ != nullptr) {
        seen.note = editor_->note().text();
        seen.held = editor_->note().isHeld();
        seen.mainQueueWaits = handOverWaits_ != nullptr && *handOverWaits_;
    }
    seen.noteFile = QString::fromStdString(readAll(here_->noteFile()));
    for (SeenFile& file : filesBelow(here_->home())) {
        if (isKeptCopy(file.first)) {
            seen.kept.push_back(file);
        }
        seen.files.push_back(std::move(file));
    }
    for (SeenFile& file : filesBelow(sync_.path())) {
        seen.files.push_back(std::move(file));
    }
    if (other_ != nullptr) {
        for (SeenFile& file : filesBelow(other_->home())) {
            if (isKeptCopy(file.first)) {
                seen.keptByTheOtherMachine.push_back(std::move(file));
            }
        }
    }
    const platform::cloudkit::FolderRecordStore store(sync_.path(), scratch_ / "assets");
    if (const auto record = store.fetch(scrivloom::DataHelper::noteRecordID()).record) {
        if (const auto field = record->objectForKey("ckTextContentsKey")) {
            if (const auto* asset = std::get_if<platform::cloudkit::Asset>(&*field)) {
                seen.record = QString::fromStdString(readAll(asset->fileURL()));
            }
        }
    }
    emptyFolder(scratch_ / "assets");
    // Read from a copy, so that reading changes nothing of the machine's.
    const fs::path settings = scratch_ / "Defaults.plist";
    std::error_code ignored;
    fs::copy_file(here_->home() / "Defaults.plist", settings, fs::copy_options::overwrite_existing, ignored);
    platform::UserDefaults onDisk(settings);
    if (const auto list = scrivloom::settings::keptTextsNotTold(onDisk).object()) {
        if (const auto* entries = list->get<platform::PlistArray>()) {
            for (const platform::PlistValue& entry : *entries) {
                const auto* fields = entry.get<platform::PlistDict>();
                const auto field = [fields](const char* key) {
                    const auto found = fields->find(key);
                    const std::string* text =
                        found == fields->end() ? nullptr : found->second.get<std::string>();
                    return text != nullptr ? *text : std::string();
                };
                if (fields != nullptr) {
                    seen.listed[field("keptIn")] = field("kind");
                }
            }
        }
    }
    seen.notices = noticeTexts();
    return seen;
}

}  // namespace note_life
