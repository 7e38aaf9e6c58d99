/*
 * These tests check how text and files that come from outside the application reach the note, a
 * run or the command palette. They cover the pasteboard, the real clipboard, files opened by a
 * second start, the file and text services, and drops. The OutsideRequests fixture builds on the
 * shell fixture and adds a temporary folder with a file helper, while OutsideRequestsOnTheEditor
 * drives a real NotePane through an AppDelegate of its own. LateFifoWriter runs a background
 * thread that would write into a FIFO only after two seconds, so a read that waits for a writer
 * shows up as a slow call.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringEncoder>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "Application/Commands/CommandHistory.h"
#include "Application/Editor/Note.h"
#include "Application/Editor/NotePane.h"
#include "Application/Editor/TextFile.h"
#include "Application/Integrations/ServiceDeclaration.h"
#include "Application/Shell/CommandPickerWindowController.h"
#include "Application/Shell/PaletteRows.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/AppKit/QtPasteboard.h"
#include "tests/Application/Shell/EditorShellTest.h"
#include "tests/Application/Shell/ShellFixture.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/RecordingWorkspace.h"
#include "tests/support/SchemeHandler.h"
#include "tests/support/TempDir.h"

namespace {

using scrivloom::AppDelegate;

class OutsideRequests : public shelltest::ShellFixture {
protected:
    // Writes `contents` to `name` in the temporary folder and returns the full path, which rows
    // then turn into paths or file URLs.
    QString file(const std::string& name, const std::string& contents) {
        support::writeFile(folder / name, contents);
        return QString::fromStdString((folder / name).string());
    }

    // Files written here live as long as the test, so paths built from them stay valid through
    // every row.
    support::TempDir folder;
};

// Requests from outside reaching the real editor, on a note of its own.
class OutsideRequestsOnTheEditor : public shelltest::EditorShellTest {
protected:
    // A fresh editor on `noteText`, the delegate's front editor.
    void openNote(const QString& noteText) {
        makeEditor(noteText);
        pane = editor.get();
        // The lambda reads `pane` each time it is called, so a later openNote moves the front
        // window's editor to the new pane without setting the lookup again.
        delegate.frontWindow().setEditorLookup([this]() -> scrivloom::NotePane* { return pane; });
    }

    support::TempDir folder;
    // Null until openNote has run; every test on this fixture calls openNote before it sends
    // anything.
    scrivloom::NotePane* pane = nullptr;
    AppDelegate delegate;
};

// Writes "late" into the FIFO at `fifo` two seconds after it starts, unless it
// is stopped first. A reader that waits in open() for a writer gets that text;
// a reader that never opens the FIFO leaves the writer nobody to write to.
class LateFifoWriter {
public:
    // The thread starts in the constructor, and `fifo` is moved into the lambda so the thread owns
    // its own copy of the path.
    explicit LateFifoWriter(std::filesystem::path fifo)
        : thread_([this, fifo = std::move(fifo)] {
              std::unique_lock lock(mutex_);
              // With the predicate, wait_for returns true only when stop_ was set within the two
              // seconds, and a spurious wakeup cannot end the wait early; a stopped writer never
              // touches the FIFO.
              if (stopped_.wait_for(lock, std::chrono::seconds(2), [this] { return stop_; })) {
                  return;
              }
              // Under POSIX, a nonblocking write-only open of a FIFO fails at once when no reader
              // has it open, so the thread never hangs when nobody reads.
              const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
              if (fd >= 0) {
                  // The byte count is ignored: the tests only check that "late" never reaches the
                  // note.
                  [[maybe_unused]] const ssize_t written = ::write(fd, "late", 4);
                  ::close(fd);
              }
          }) {}
    // Copying is deleted because the thread captures `this`.
    LateFifoWriter(const LateFifoWriter&) = delete;
    LateFifoWriter& operator=(const LateFifoWriter&) = delete;
    // stop_ is set under the mutex so the waiting thread cannot check the predicate and miss the
    // change; the join then waits at most for an open and a write that are already under way.
    ~LateFifoWriter() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        stopped_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stop_ = false;
    // Declared last so that the mutex, the condition variable and stop_ are built before the
    // thread that uses them starts.
    std::thread thread_;
};

// pasteboardText prefers the text and then the first file's contents; when that first file is not
// text, it offers the file's path.
TEST_F(OutsideRequests, APasteboardOffersItsTextElseItsFirstFileElseThatFilesPath) {
    const QString text = file("a.txt", "file text");
    // Bytes that are neither UTF-8 nor UTF-16 with a byte-order mark.
    const QString binary = file("b.bin", "\x80\xfe\x81");
    platform::MemoryPasteboard pasteboard;
    // An empty memory pasteboard offers nothing.
    EXPECT_FALSE(scrivloom::OutsideRequests::pasteboardText(pasteboard));
    pasteboard.setString(QString());
    EXPECT_FALSE(scrivloom::OutsideRequests::pasteboardText(pasteboard))
        << "an empty text gives a command nothing";
    pasteboard.setString(QStringLiteral("plain"));
    EXPECT_EQ(scrivloom::OutsideRequests::pasteboardText(pasteboard), QStringLiteral("plain"));
    pasteboard.setFileURLs({QUrl::fromLocalFile(text), QUrl::fromLocalFile(binary)});
    EXPECT_EQ(scrivloom::OutsideRequests::pasteboardText(pasteboard), QStringLiteral("file text"));
    // Only the first file is tried: with the binary file first, its path is offered even though
    // the second file would read.
    pasteboard.setFileURLs({QUrl::fromLocalFile(binary), QUrl::fromLocalFile(text)});
    EXPECT_EQ(scrivloom::OutsideRequests::pasteboardText(pasteboard), binary);
    pasteboard.setFileURLs({QUrl(QStringLiteral("https://example.org/a.txt"))});
    EXPECT_FALSE(scrivloom::OutsideRequests::pasteboardText(pasteboard)) << "only local files count";
}

// A file manager's copy holds links to the files (text/uri-list), which Qt
// also offers as text, and some file managers add the paths as plain text:
// the command works on the first file's text. Text that says more than
// which files were copied, and links that are no local files, stay text.
TEST_F(OutsideRequests, FileLinksOnTheClipboardOfferTheFirstFilesText) {
    const QString notes = file("notes.txt", "what the file says");
    const QString other = file("other.txt", "the second file");
    const QUrl notesLink = QUrl::fromLocalFile(notes);
    const QUrl web(QStringLiteral("https://example.org/page"));
    // Each row gives the file links put on the clipboard, the optional text/plain bytes, and what
    // pasteboardText should answer; nullopt in plainText means no text/plain is set.
    const struct {
        const char* name;
        QList<QUrl> links;
        std::optional<QString> plainText;
        std::optional<QString> expected;
    } rows[] = {
        {"links alone",
         {notesLink, QUrl::fromLocalFile(other)},
         std::nullopt,
         QStringLiteral("what the file says")},
        {"links with their paths", {notesLink}, notes, QStringLiteral("what the file says")},
        {"links with themselves as text",
         {notesLink, QUrl::fromLocalFile(other)},
         notesLink.toString() + QStringLiteral("\r\n") + QUrl::fromLocalFile(other).toString(),
         QStringLiteral("what the file says")},
        {"links with other text",
         {notesLink},
         QStringLiteral("see notes.txt"),
         QStringLiteral("see notes.txt")},
        {"a web link", {web}, std::nullopt, web.toString()},
    };
    // setGeneral returns the general pasteboard it replaces, so the QtPasteboard over the real
    // clipboard can be swapped out again at the end.
    const auto memory = platform::Pasteboard::setGeneral(std::make_shared<platform::QtPasteboard>());
    for (const auto& row : rows) {
        // setMimeData hands the QMimeData to the clipboard, which owns it from then on; a fresh
        // object is needed for each row.
        auto* data = new QMimeData;
        // setUrls also offers the links as text/uri-list, which is how the file manager's copy
        // looks.
        data->setUrls(row.links);
        if (row.plainText) {
            // The "their paths" row and the CRLF-joined links row still give the file's text,
            // because that text only names the copied files; "see notes.txt" says more, so it
            // stays as text.
            data->setData(QStringLiteral("text/plain"), row.plainText->toUtf8());
        }
        QGuiApplication::clipboard()->setMimeData(data);

        EXPECT_EQ(scrivloom::OutsideRequests::pasteboardText(platform::Pasteboard::general()), row.expected)
            << row.name;
    }
    // Puts back the pasteboard the fixture had, so later tests do not read the real clipboard.
    platform::Pasteboard::setGeneral(memory);
}

// A copy from a browser or a word processor that holds rich text and no
// plain text, on the real clipboard.
TEST_F(OutsideRequests, RichTextAloneOnTheClipboardOpensThePaletteOnThePlainTextAReaderSees) {
    // Only rich text is put on the clipboard; in the expected text, paragraphs become one line
    // feed, entities and \'e9 become characters, link text stays and the image is dropped.
    const struct {
        const char* name;
        const char* format;
        QByteArray data;
        QString expected;
    } rows[] = {
        {"html", "text/html",
         "<html><body><p>Hello <b>bold</b> <a href=\"https://example.org\">world</a></p>"
         "<p>caf&eacute; &amp; tea<img src=\"cup.png\"></p></body></html>",
         QStringLiteral("Hello bold world\ncaf\u00e9 & tea")},
        {"rtf", "text/rtf",
         "{\\rtf1\\ansi{\\fonttbl\\f0\\fswiss Helvetica;}\\f0\\pard Hello {\\b bold} world\\par "
         "caf\\'e9 & tea\\par}",
         QStringLiteral("Hello bold world\ncaf\u00e9 & tea")},
        {"rtf by its other name", "application/rtf", "{\\rtf1\\ansi One line\\par}",
         QStringLiteral("One line")},
    };
    const auto memory = platform::Pasteboard::setGeneral(std::make_shared<platform::QtPasteboard>());
    for (const auto& row : rows) {
        auto* data = new QMimeData;
        // Only one format is offered, with no text/plain, so the text has to come from converting
        // the rich text.
        data->setData(QString::fromLatin1(row.format), row.data);
        QGuiApplication::clipboard()->setMimeData(data);

        EXPECT_EQ(scrivloom::OutsideRequests::pasteboardText(platform::Pasteboard::general()), row.expected)
            << row.name;
        // With that text, the clipboard action has to open the palette; it is closed after each
        // row so the next row's check sees a fresh opening.
        delegate->outsideRequests().quickClipboardAction();
        EXPECT_TRUE(delegate->palette().commandPickerWindowController().isVisible()) << row.name;
        delegate->palette().commandPickerWindowController().close();
    }
    platform::Pasteboard::setGeneral(memory);
}

// Among the opened files, the first image or audio file decides the route: an image goes to
// recognition and an audio file to transcription. Text files in the same request are not read, and
// the note stays "note".
TEST_F(OutsideRequests, OpenedFilesGoToRecognitionOrTranscriptionByTheFirstMediaFile) {
    const QString text = file("a.txt", "text");
    const QString image = file("b.png", "not really drawn");
    const QString audio = file("c.mp3", "not really sound");
    const struct {
        QStringList paths;
        std::vector<QUrl> recognized;
        std::vector<QUrl> transcribed;
    } rows[] = {
        {{text, image}, {QUrl::fromLocalFile(image)}, {}},
        {{audio, image}, {}, {QUrl::fromLocalFile(audio)}},
        {{text, image, audio}, {QUrl::fromLocalFile(image)}, {}},
    };
    for (const auto& row : rows) {
        // The recorders keep what they collect, so they are cleared for each row.
        editor.recognized.clear();
        editor.transcribed.clear();
        editor.setText(QStringLiteral("note"));
        delegate->outsideRequests().openFiles(row.paths);
        EXPECT_EQ(editor.recognized, row.recognized) << row.paths.join(u' ').toStdString();
        EXPECT_EQ(editor.transcribed, row.transcribed) << row.paths.join(u' ').toStdString();
        EXPECT_EQ(editor.string(), QStringLiteral("note"));
    }
}

// The files that were read go into the note and the others into the
// diagnostics; when none could be read, the sender is told why.
TEST_F(OutsideRequests, OpenedTextFilesJoinWithOneLineFeedAndUnreadableOnesAreSkipped) {
    const QString a = file("a.txt", "a");
    const QString b = file("b.txt", "b");
    const QString latin1 = file("c.txt", "caf\xe9");
    editor.setText(QStringLiteral("note"));
    // Turns on the info category so the skipped files are logged; reset ends the capture before
    // the assertions run.
    std::optional<support::CapturedLog> log(std::in_place, QStringLiteral("scrivloom.services.info=true"));
    const auto someRead =
        delegate->outsideRequests().openFiles({a, latin1, QStringLiteral("/nonexistent/d.txt"), b});
    const QString logged = log->lines().join(u'\n');
    log.reset();
    // nullopt means at least one file was read, so the sender has nothing to be told.
    EXPECT_EQ(someRead, std::nullopt);
    // Only a.txt and b.txt read: the Latin-1 file and the missing path drop out, and the two texts
    // are joined in request order with one line feed.
    EXPECT_EQ(editor.string(), QStringLiteral("a\nb"));
    EXPECT_TRUE(logged.contains(QStringLiteral("c.txt is neither UTF-8 nor UTF-16 text")))
        << logged.toStdString();
    EXPECT_TRUE(logged.contains(QStringLiteral("could not open /nonexistent/d.txt"))) << logged.toStdString();
    // A single undo brings back "note", so putting the files in is one undoable step.
    editor.view().undo();
    EXPECT_EQ(editor.string(), QStringLiteral("note"));

    // When no file reads, the refusal names the file and the reason and says the note is kept.
    const auto noneRead = delegate->outsideRequests().openFiles({latin1});
    EXPECT_EQ(editor.string(), QStringLiteral("note")) << "nothing readable leaves the note alone";
    EXPECT_EQ(noneRead,
              latin1 + QStringLiteral(" is neither UTF-8 nor UTF-16 text; the note is left as it is."));
}

TEST_F(OutsideRequests, FilesFromOutsideAreReadAsDroppedFilesWithoutWaitingOnAPipe) {
    // The é and ✓ give the UTF-8 and UTF-16 encodings different bytes.
    const QString text = QStringLiteral(u"caf\u00e9 \u2713");
    const auto utf16 = [&text](QStringEncoder::Encoding encoding) {
        // WriteBom starts each UTF-16 file with a byte-order mark, which the reader needs to take
        // it as UTF-16.
        QStringEncoder encoder(encoding, QStringEncoder::Flag::WriteBom);
        const QByteArray bytes = encoder.encode(text);
        return bytes.toStdString();
    };
    const std::filesystem::path fifo = folder / "pipe";
    // The FIFO has no writer, so a plain open of it for reading would block.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(folder / "folder");
    const struct {
        const char* name;
        QString path;
        std::optional<QString> text;
    } rows[] = {
        {"UTF-8", file("utf8.txt", text.toStdString()), text},
        {"UTF-16LE with a mark", file("le.txt", utf16(QStringEncoder::Utf16LE)), text},
        {"UTF-16BE with a mark", file("be.txt", utf16(QStringEncoder::Utf16BE)), text},
        {"a folder", QString::fromStdString((folder / "folder").string()), std::nullopt},
        {"a FIFO", QString::fromStdString(fifo.string()), std::nullopt},
    };
    for (const auto& row : rows) {
        // Each call meets a writer that comes to the FIFO only after two seconds.
        const auto promptly = [&row, &fifo](const std::function<void()>& call) {
            const LateFifoWriter writer(fifo);
            const auto started = std::chrono::steady_clock::now();
            call();
            EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1)) << row.name;
        };
        platform::MemoryPasteboard request;
        request.setFileURLs({QUrl::fromLocalFile(row.path)});
        // The same row goes through both entry points: files opened by a second start and the file
        // service.
        const std::function<std::optional<QString>()> opens[] = {
            [&] { return delegate->outsideRequests().openFiles({row.path}); },
            [&] { return delegate->outsideRequests().openFileFromService(request); },
        };
        for (const auto& open : opens) {
            editor.setText(QStringLiteral("note"));
            std::optional<QString> refusal;
            promptly([&] { refusal = open(); });
            EXPECT_EQ(editor.string(), row.text.value_or(QStringLiteral("note"))) << row.name;
            EXPECT_FALSE(editor.string().contains(QStringLiteral("late"))) << row.name;
            // Refusal is answered exactly for the rows with no text, which are the folder and the
            // FIFO, and it starts with "could not open " and the path.
            EXPECT_EQ(refusal.has_value(), !row.text) << row.name;
            if (!row.text) {
                EXPECT_TRUE(refusal->startsWith(QStringLiteral("could not open ") + row.path))
                    << row.name << ": " << refusal->toStdString();
            }
        }
        std::optional<QString> offered;
        // pasteboardText also may not wait on the FIFO; for an unreadable path it offers the path
        // itself.
        promptly([&] { offered = scrivloom::OutsideRequests::pasteboardText(request); });
        EXPECT_EQ(offered, row.text.value_or(row.path)) << row.name << " on the clipboard";
    }
}

// Through the service, only the first file counts: an image first goes to recognition and leaves
// the note, and a text file first is read into the note.
TEST_F(OutsideRequests, TheFileServiceSendsAnImageToRecognitionAndReadsTextFiles) {
    const QString image = file("shot.png", "pixels");
    const QString text = file("t.txt", "from a file");
    platform::MemoryPasteboard request;
    request.setFileURLs({QUrl::fromLocalFile(image), QUrl::fromLocalFile(text)});
    editor.setText(QStringLiteral("note"));
    delegate->outsideRequests().openFileFromService(request);
    EXPECT_EQ(editor.recognized, std::vector<QUrl>{QUrl::fromLocalFile(image)});
    EXPECT_EQ(editor.string(), QStringLiteral("note"));

    request.setFileURLs({QUrl::fromLocalFile(text), QUrl::fromLocalFile(image)});
    delegate->outsideRequests().openFileFromService(request);
    EXPECT_EQ(editor.string(), QStringLiteral("from a file"));
}

TEST_F(OutsideRequestsOnTheEditor, TextFromOutsideDuringAHistoryPreviewStaysInTheNoteAfterTheListCloses) {
    support::writeFile(folder / "outside.txt", "from outside");
    const QString path = QString::fromStdString((folder / "outside.txt").string());
    platform::MemoryPasteboard textRequest;
    textRequest.setString(QStringLiteral("from outside"));
    platform::MemoryPasteboard fileRequest;
    fileRequest.setFileURLs({QUrl::fromLocalFile(path)});
    const struct {
        const char* name;
        std::function<void()> send;
    } rows[] = {
        {"the text service", [&] { delegate.outsideRequests().sendTextToNote(textRequest); }},
        {"the file service", [&] { delegate.outsideRequests().openFileFromService(fileRequest); }},
        {"files opened by a second start", [&] { delegate.outsideRequests().openFiles({path}); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        openNote(QStringLiteral("alpha"));
        // The editor shows an earlier text as a history preview when the outside text arrives.
        editor->showTemporaryText({QStringLiteral("The Beginning"), QDateTime::currentDateTimeUtc(),
                                   QStringLiteral("earlier"), true, 7});
        row.send();
        EXPECT_EQ(pane->note().text(), QStringLiteral("from outside"));
        // The list closes.
        editor->revertTemporaryText();
        // The text sent during the preview survives the preview's revert instead of being thrown
        // away with it.
        EXPECT_EQ(pane->note().text(), QStringLiteral("from outside"));
        // After 5.1 simulated seconds the note on disk holds the sent text too.
        advance(5.1);
        EXPECT_EQ(noteOnDisk(), QStringLiteral("from outside"));
        // One undo goes back to the note as it was before the preview, "alpha".
        view().undo();
        EXPECT_EQ(pane->note().text(), QStringLiteral("alpha"));
    }
}

TEST_F(OutsideRequestsOnTheEditor, AFileLargerThanANoteMayHoldIsLeftUnreadAndTheNoteKept) {
    // Sparse: one byte over the limit takes no room on the disk, and its zero
    // bytes would read as text.
    const std::filesystem::path huge = folder / "huge.txt";
    support::writeFile(huge, "");
    // One byte more than kLargestNote; the refusal below shows this as 100,000,001 bytes, or 100.0
    // MB to one decimal place.
    std::filesystem::resize_file(huge, scrivloom::kLargestNote + 1);
    const QString path = QString::fromStdString(huge.string());
    platform::MemoryPasteboard request;
    request.setFileURLs({QUrl::fromLocalFile(path)});
    const struct {
        const char* name;
        // Answers the refusal the sender is told.
        std::function<std::optional<QString>()> open;
        // A dropped file has no sender to answer: the window says why.
        bool told;
    } rows[] = {
        {"opened", [&] { return delegate.outsideRequests().openFiles({path}); }, true},
        {"sent to the file service", [&] { return delegate.outsideRequests().openFileFromService(request); },
         true},
        {"dropped",
         [&] {
             // A drop has no sender to answer, so this row returns nullopt and the window shows
             // why.
             editor->handleDrop(QUrl::fromLocalFile(path));
             return std::optional<QString>();
         },
         false},
    };
    const QString refusal = path + QStringLiteral(
                                       " is 100.0 MB (100,000,001 bytes), more than the 100 MB a note may "
                                       "hold; the note is left as it is.");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        openNote(QStringLiteral("alpha"));
        const auto started = std::chrono::steady_clock::now();
        const std::optional<QString> told = row.open();
        const auto took = std::chrono::steady_clock::now() - started;
        // A guard against reading the file, not a measurement.
        EXPECT_LT(took, std::chrono::seconds(10));
        // Compared without printing: a failure would print the whole file.
        EXPECT_TRUE(pane->note().text() == QStringLiteral("alpha")) << "the note was replaced";
        // Comparing an optional with the refusal gives false for nullopt, which is what the
        // dropped row expects.
        EXPECT_EQ(told == refusal, row.told) << told.value_or(QString()).toStdString();
    }
    // The file is not read on the clipboard either; its path is offered.
    EXPECT_TRUE(scrivloom::OutsideRequests::pasteboardText(request) == path)
        << "on the clipboard it is offered by its path";
}

// Each service declaration becomes a palette entry with selector "RunThirdPartyService:". Its run
// count comes from "command_run_" plus the title, its image is given only when declared, and its
// identifier is "service-" plus the title.
TEST(ThirdPartyServiceRows, EachFilterBecomesAnEntryCountedUnderItsTitle) {
    scrivloom::ServiceDeclaration reverse;
    reverse.title = QStringLiteral("Reverse (rev)");
    reverse.program = QStringLiteral("rev");
    reverse.image = QStringLiteral("edit-undo");
    scrivloom::ServiceDeclaration shout;
    shout.title = QStringLiteral("Shout");
    shout.program = QStringLiteral("tr");
    // Reverse has a count of 4 stored, and Shout's is removed, so Shout counts 0; entries keep the
    // order of the declarations.
    platform::UserDefaults::standard().setInteger(4, "command_run_Reverse (rev)");
    platform::UserDefaults::standard().removeObject("command_run_Shout");

    const auto items = scrivloom::thirdPartyServiceItems({reverse, shout});

    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0],
              (scrivloom::CommandItem{QStringLiteral("Reverse (rev)"), "RunThirdPartyService:", 4,
                                      QStringLiteral("edit-undo"), QStringLiteral("service-Reverse (rev)")}));
    EXPECT_EQ(items[1], (scrivloom::CommandItem{QStringLiteral("Shout"), "RunThirdPartyService:", 0,
                                                std::nullopt, QStringLiteral("service-Shout")}));
}

TEST_F(OutsideRequests, APickThatStartsNoRunStillEndsTheOutsideRun) {
    // Only a run's result ends an outside run; the application's own actions
    // and a script that is gone start none.
    support::RecordingWorkspace workspace;
    // The recording workspace stores the URLs it is asked to open; it is unset at the end so other
    // tests do not keep using it.
    platform::Workspace::setShared(&workspace);
    // Something now handles "drafts:" addresses, so Export to Drafts is offered and runs, yet it
    // starts no run.
    const support::SchemeHandler drafts("drafts");
    const struct {
        const char16_t* name;
        const char* selector;
        const char16_t* clipboardAfterPick;
        scrivloom::RunOutcome outcome;
    } rows[] = {
        {u"Export to Drafts", "ExportToDrafts:", u"clip text", scrivloom::RunOutcome::NoRun},
        {u"No Such Script", "runScriptTuple:", u"clip text", scrivloom::RunOutcome::NoRun},
        {u"Transform to Uppercase", "Uppercase:", u"CLIP TEXT", scrivloom::RunOutcome::RunStarted},
    };
    for (const auto& row : rows) {
        editor.setText(QStringLiteral("note text"));
        platform.pasteboard->setString(QStringLiteral("clip text"));
        delegate->outsideRequests().quickClipboardAction();
        ASSERT_TRUE(delegate->outsideRequests().isProccessingClipboard());
        scrivloom::CommandItem item;
        item.name = QString::fromUtf16(row.name);
        item.selector = row.selector;
        // Export and a missing script give NoRun and leave the clipboard as it was; Uppercase
        // starts a run and writes "CLIP TEXT".
        EXPECT_EQ(delegate->outsideRequests().performPickedCommand(item, QStringLiteral("clip text")),
                  row.outcome)
            << row.selector;
        EXPECT_EQ(platform.pasteboard->string(), QString::fromUtf16(row.clipboardAfterPick)) << row.selector;
        // Whatever the outcome, the outside run and the clipboard processing are both over after
        // the pick.
        EXPECT_FALSE(delegate->runner().isOutsideRunUnderWay()) << row.selector;
        EXPECT_FALSE(delegate->outsideRequests().isProccessingClipboard()) << row.selector;

        // A command picked afterwards works on the note, and the clipboard keeps what the pick
        // left there.
        ASSERT_TRUE(delegate->perform("Uppercase:"));
        EXPECT_EQ(editor.string(), QStringLiteral("NOTE TEXT")) << row.selector;
        EXPECT_EQ(platform.pasteboard->string(), QString::fromUtf16(row.clipboardAfterPick)) << row.selector;
    }
    ASSERT_FALSE(workspace.opened.empty());
    // The first opened address carries the clipboard text in its "text" query item.
    EXPECT_EQ(QUrlQuery(workspace.opened[0]).queryItemValue(QStringLiteral("text")),
              QStringLiteral("clip text"))
        << "the action itself still worked on the outside text";
    platform::Workspace::setShared(nullptr);
}

// One run at a time, an outside one too; once it has ended, a command works
// on the note again, not on the outside text.
TEST_F(OutsideRequests, ACommandWaitsForAnOutsideRunAndThenWorksOnTheNote) {
    editor.setText(QStringLiteral("note text"));
    platform.pasteboard->setString(QStringLiteral("clip text"));
    delegate->outsideRequests().quickClipboardAction();
    ASSERT_TRUE(delegate->outsideRequests().isProccessingClipboard());
    auto outside = std::make_shared<shelltest::ScriptedCommand>();
    outside->completesAtOnce = false;
    // The outside command stays under way until finish is called, so the runner holds an outside
    // run.
    delegate->runner().runCommand(
        outside, scrivloom::CompletionKind::SuccessOnly,
        scrivloom::RunRequest::forOutsideText({}, QStringLiteral("clip text"), false));
    ASSERT_EQ(outside->inputs, std::vector<QString>{QStringLiteral("clip text")});

    // Uppercase is accepted while the outside run works, but it changes neither the note nor the
    // clipboard.
    ASSERT_TRUE(delegate->perform("Uppercase:"));
    EXPECT_EQ(editor.string(), QStringLiteral("note text"));
    EXPECT_EQ(platform.pasteboard->string(), QStringLiteral("clip text"));

    // The outside run's result goes to the clipboard, not the note, and ends the run.
    outside->finish(QStringLiteral("SHELL:clip text"), true);
    EXPECT_EQ(platform.pasteboard->string(), QStringLiteral("SHELL:clip text"));
    EXPECT_EQ(editor.string(), QStringLiteral("note text"));
    EXPECT_FALSE(delegate->runner().isOutsideRunUnderWay());
    EXPECT_FALSE(delegate->outsideRequests().isProccessingClipboard());

    // Now that no run is under way, Uppercase works on the note and the clipboard keeps the
    // outside result.
    ASSERT_TRUE(delegate->perform("Uppercase:"));
    EXPECT_EQ(editor.string(), QStringLiteral("NOTE TEXT"));
    EXPECT_EQ(platform.pasteboard->string(), QStringLiteral("SHELL:clip text"));
}

TEST_F(OutsideRequests, ASnapshotRecordsTheNoteInTheHistoryAndLeavesTheNoteAlone) {
    editor.setText(QStringLiteral("keep me"));
    ASSERT_TRUE(delegate->perform("takeSnapshot:"));
    EXPECT_EQ(editor.string(), QStringLiteral("keep me"));
    const auto& history = scrivloom::commandHistory();
    // The snapshot is the second history entry; it holds the note's text, is marked a success, and
    // the note itself is unchanged.
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[1].name, QStringLiteral("Take Snapshot"));
    EXPECT_EQ(history[1].text, QStringLiteral("keep me"));
    EXPECT_TRUE(history[1].success);
}

}  // namespace
