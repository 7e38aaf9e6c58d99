#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <utility>

#include "Application/Editor/DataHelper.h"
#include "Application/Editor/Note.h"
#include "Application/Editor/TextFile.h"
#include "Application/Shell/NoteFilePanel.h"
#include "Application/Shell/Termination.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/FilePanels.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Dispatch.h"

namespace scrivloom {

namespace {

enum Answer { kSaveElsewhere = 0, kCopyToClipboard = 1, kQuitAnyway = 2, kCancel = 3 };

// The cause the question is asked under in the window's bar.
const QString kQuitQuestion = QStringLiteral("quitQuestion");

platform::Alert quitQuestion(const std::string& failure, const std::optional<KeptNoteText>& said) {
    const QString ifQuitAnyway =
        said ? QStringLiteral(
                   "If you quit anyway, the changes that are not saved are only in the copy kept "
                   "in %1.")
                   .arg(QString::fromStdString(said->keptIn.string()))
             : QStringLiteral("If you quit anyway, the changes that are not saved are lost.");
    return {
        QStringLiteral("The note could not be saved."),
        QString::fromStdString(failure) +
            QStringLiteral(".\n\nSave it to another file, or copy it and paste it somewhere safe before you "
                           "quit. ") +
            ifQuitAnyway,
        {QStringLiteral("Save Elsewhere…"), QStringLiteral("Copy to Clipboard"),
         QStringLiteral("Quit Anyway"), QStringLiteral("Cancel")}};
}

bool holdsWhatTheNoteFileHolds(const KeptNoteText& kept) {
    const TextFileRead copy = readTextFile(kept.keptIn);
    const TextFileRead note = readTextFile(kept.file);
    return copy.bytes && note.bytes && *copy.bytes == *note.bytes;
}

}  // namespace

void Termination::askBeforeLosingNote(const std::string& failure) {
    NotePane* editor = currentTextEditorViewController();
    if (editor == nullptr) {
        exitApplication();
        return;
    }
    askingBeforeQuit_ = true;
    askedFor_ = failure;
    // The note's window, with the bar that says why it is not saved, is in
    // front (one hidden before the quit comes back).
    showMainWindow();
    // A copy kept for a quit a signal asked for is the question's to say.
    const std::optional<KeptNoteText> said = keptBeforeAsking_;
    // The editor goes on trying to save meanwhile; once a try writes the
    // note, quitting loses nothing.
    QObject::disconnect(savedWhileAsking_);
    savedWhileAsking_ = editor->observeSaves(*this, [this] { quitOnceSaved(); });
    // The keys typed meanwhile go into the note, which its file does not
    // take: they go into the copy the question names too, for the kill a
    // session's end sends after its signal may come before any answer.
    QObject::disconnect(typedWhileAsking_);
    if (said) {
        typedWhileAsking_ = QObject::connect(&editor->note(), &Note::changed, this, [this] {
            if (!std::exchange(copyRewriteDue_, true)) {
                platform::Dispatch::main().async([weakSelf = QPointer<Termination>(this)] {
                    if (weakSelf) {
                        weakSelf->rewriteKeptCopy();
                    }
                });
            }
        });
    }
    QPointer<Termination> weakSelf(this);
    editor->askUnasked(kQuitQuestion, quitQuestion(failure, said), [weakSelf, failure, said](int answer) {
        if (weakSelf) {
            weakSelf->quitQuestionAnswered(answer, failure, said);
        }
    });
}

void Termination::rewriteKeptCopy() {
    copyRewriteDue_ = false;
    NotePane* editor = currentTextEditorViewController();
    if (!askingBeforeQuit_ || !keptBeforeAsking_ || editor == nullptr) {
        return;
    }
    const QString text = editor->noteText();
    if (text == textKeptBeforeAsking_) {
        return;
    }
    // A copy kept earlier, for a cause of its own, goes on holding what
    // that cause said it holds: the typing goes into a copy of the quit's
    // own, which the question names from then on.
    if (keptEarlier_) {
        bool earlier = false;
        if (std::optional<KeptNoteText> own =
                dataHelper().keepNoteNotSavedForQuestion(text, askedFor_, &earlier)) {
            keptBeforeAsking_ = std::move(own);
            keptEarlier_ = earlier;
            textKeptBeforeAsking_ = text;
            askBeforeLosingNote(askedFor_);
        }
        return;
    }
    if (platform::writeFileAtomically(
            keptBeforeAsking_->keptIn, text.toUtf8().toStdString(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)) {
        textKeptBeforeAsking_ = text;
    }
}

void Termination::quitQuestionAnswered(int answer, const std::string& failure,
                                       const std::optional<KeptNoteText>& said) {
    // Answered: a save from now on is no answer to the question, and a key
    // no change to the copy it named.
    QObject::disconnect(savedWhileAsking_);
    QObject::disconnect(typedWhileAsking_);
    NotePane* editor = currentTextEditorViewController();
    // The note took keys while the question waited: each answer acts on
    // the text as it is now.
    const QString text = editor != nullptr ? editor->noteText() : QString();
    if (said) {
        dataHelper().keptTextTold(*said);
    }
    if (answer == kQuitAnyway) {
        // The question said the copy holds the changes: typing since it was
        // kept goes into it, or into a copy of its own, which the next start
        // names, when it could not or the copy was kept earlier for a cause
        // of its own.
        if (!keptEarlier_) {
            rewriteKeptCopy();
        }
        if (said && editor != nullptr && text != textKeptBeforeAsking_) {
            dataHelper().keepNoteNotSavedForQuestion(text, failure);
        }
        askingBeforeQuit_ = false;
        exitApplication();
        return;
    }
    if (answer == kCancel) {
        stayAfterQuestion();
        return;
    }
    if (answer == kCopyToClipboard) {
        platform::Pasteboard::general().setString(text);
        stayAfterQuestion();
        return;
    }
    QWidget* window = editor != nullptr ? editor->hostWindow() : nullptr;
    QPointer<Termination> weakSelf(this);
    platform::FilePanelPresenter::current().beginSavePanel(
        noteFilePanel(), window, [weakSelf](std::optional<QString> path) {
            if (!weakSelf) {
                return;
            }
            NotePane* editor = weakSelf->currentTextEditorViewController();
            if (!path || editor == nullptr) {
                weakSelf->stayAfterQuestion();
                return;
            }
            if (const auto failed =
                    writeTextFileAtomically(std::filesystem::path(path->toStdString()), editor->noteText())) {
                weakSelf->askBeforeLosingNote(*failed);
                return;
            }
            weakSelf->askingBeforeQuit_ = false;
            weakSelf->exitApplication();
        });
}

void Termination::quitOnceSaved() {
    QObject::disconnect(savedWhileAsking_);
    QObject::disconnect(typedWhileAsking_);
    // The note file holds the text: a copy kept before the question that
    // holds the same has nothing left to say, and goes with the question
    // that named it. Left on disk it would be a copy nobody is told of;
    // one that differs (typing it could not take) stays listed, for the
    // next start to say. One kept earlier is its own cause's to say.
    if (keptBeforeAsking_ && !keptEarlier_ && holdsWhatTheNoteFileHolds(*keptBeforeAsking_)) {
        std::error_code failed;
        if (std::filesystem::remove(keptBeforeAsking_->keptIn, failed)) {
            dataHelper().keptTextTold(*keptBeforeAsking_);
        }
    }
    if (NotePane* editor = currentTextEditorViewController()) {
        editor->withdrawQuestion(kQuitQuestion);
    }
    askingBeforeQuit_ = false;
    exitApplication();
}

void Termination::stayAfterQuestion() {
    askingBeforeQuit_ = false;
    // A signal's quit is over: the next quit, whatever asks for it, keeps
    // the text as it is by then and names its own copy. The signals'
    // watcher hears it too, and takes the next signal of any kind for a
    // quit of its own.
    keepsBeforeAsking_ = false;
    keptBeforeAsking_.reset();
    keptEarlier_ = false;
    emit quitCalledOff();
    QGuiApplication::setQuitOnLastWindowClosed(quitOnLastWindowClosed_);
    showMainWindow();
}

}  // namespace scrivloom
