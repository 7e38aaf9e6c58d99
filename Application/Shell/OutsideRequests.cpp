#include "Application/Shell/OutsideRequests.h"

#include <QPointer>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <iostream>

#include "Application/Commands/CommandHistory.h"
#include "Application/Commands/UrlExtensions.h"
#include "Application/Editor/Note.h"
#include "Application/Editor/TextFile.h"
#include "Application/Shell/ActionRegistry.h"
#include "Application/Shell/CommandPalette.h"
#include "Application/Shell/CommandPickerWindowController.h"
#include "Application/Shell/CommandRunner.h"
#include "Application/Shell/Diagnostics.h"
#include "Application/Shell/Selectors.h"
#include "Platform/AppKit/ApplicationControl.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/Foundation/AtomicFile.h"

namespace scrivloom {

namespace {

// A file sent from outside: its text, or why there is none.
struct OutsideFile {
    std::optional<QString> text;
    // A sentence for whoever sent the file; empty when there is a text.
    QString failure;
};

// The file at `path`, read as a dropped file is read (a pipe or a device is
// refused rather than waited on, a file too large for a note of `largest`
// bytes is left unread).
OutsideFile readOutsideFile(const QString& path, std::uint64_t largest) {
    TextFileRead read = readOutsideTextFile(path.toStdString(), largest);
    if (read.text && !read.tooLarge) {
        return {std::move(read.text), QString()};
    }
    const QString failure = QString::fromStdString(read.failure);
    // A file too large names itself in its failure.
    if (read.tooLarge) {
        return {std::nullopt, failure + QStringLiteral("; the note is left as it is.")};
    }
    return {std::nullopt, read.bytes
                              ? QStringLiteral("%1 is %2; the note is left as it is.").arg(path, failure)
                              : QStringLiteral("could not open %1: %2").arg(path, failure)};
}

// True when every line of `text` that is not blank is the link or the path
// of one of `files`: the text says only which files were copied.
bool namesOnlyFiles(const QString& text, const std::vector<QUrl>& files) {
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("[\\r\\n]+")), Qt::SkipEmptyParts);
    return std::all_of(lines.begin(), lines.end(), [&files](const QString& line) {
        const QString named = line.trimmed();
        return named.isEmpty() || std::any_of(files.begin(), files.end(), [&named](const QUrl& file) {
                   return named == file.toLocalFile() || QUrl(named) == file;
               });
    });
}

}  // namespace

OutsideRequests::OutsideRequests(CommandRunner& runner, CommandPalette& palette, ActionRegistry& actions,
                                 std::function<NotePane*()> frontEditor, std::function<void()> showMainWindow)
    : runner_(&runner),
      palette_(&palette),
      actions_(&actions),
      frontEditor_(std::move(frontEditor)),
      showMainWindow_(std::move(showMainWindow)) {
    actions.add(selectors::kQuickClipboardAction, ActionRules::doing([this] {
                                                      quickClipboardAction();
                                                  }).shownAs(QObject::tr("Transform Clipboard…")));
    // The clipboard transform is over once its run's result has gone out.
    connect(runner_, &CommandRunner::outsideRunEnded, this, [this] { isProccessingClipboard_ = false; });
}

std::optional<QString> OutsideRequests::pasteboardText(const platform::Pasteboard& pasteboard) {
    const std::vector<QUrl> files = pasteboard.fileURLs();
    std::optional<QString> text = pasteboard.string();
    // A file manager's copy may give the files' links or paths as text too;
    // the person copied the files, so their text is what is meant.
    if (!files.empty() && (!text || namesOnlyFiles(*text, files))) {
        const QString path = files.front().toLocalFile();
        return readOutsideTextFile(path.toStdString()).text.value_or(path);
    }
    // An empty text gives a command nothing to work on.
    if (text) {
        return text->isEmpty() ? std::nullopt : std::move(text);
    }
    if (auto rich = pasteboard.richTextString()) {
        return rich->isEmpty() ? std::nullopt : std::move(rich);
    }
    return std::nullopt;
}

void OutsideRequests::processPasteboard(const platform::Pasteboard& pasteboard) {
    offerToPalette(pasteboard, true);
}

void OutsideRequests::offerToPalette(const platform::Pasteboard& pasteboard, bool stepAside) {
    const auto text = pasteboardText(pasteboard);
    if (!text) {
        // Nothing opens, so nothing is being transformed; a flag left set
        // would make the next activation do nothing.
        isProccessingClipboard_ = false;
        return;
    }
    // The activation the palette causes must not pull or show the note.
    isProcessingService_ = true;
    // Every command is offered, as a run on this text that leaves the note alone.
    CommandPickerWindowController& palette =
        palette_->open([text = *text, stepAside](const CommandItem& item) {
            return RunRequest::forOutsideText(item, text, stepAside);
        });
    platform::ApplicationControl::activateIgnoringOtherApps(&palette);
    QPointer<OutsideRequests> weakSelf(this);
    palette.didSelectCommand = [weakSelf, text = *text, stepAside](std::optional<CommandItem> item) {
        if (weakSelf && item) {
            weakSelf->performPickedCommand(*item, text, stepAside);
        }
    };
    palette.didDismiss = [weakSelf] {
        if (weakSelf) {
            weakSelf->isProccessingClipboard_ = false;
        }
    };
}

RunOutcome OutsideRequests::performPickedCommand(const CommandItem& item, const QString& text,
                                                 bool stepAside) {
    const RunOutcome outcome = actions_->perform(RunRequest::forOutsideText(item, text, stepAside));
    // Only a run's result ends an outside run. An entry that starts none (an
    // unknown action, one refused now, one of the application's own actions,
    // a script that is gone) ends it here.
    if (outcome != RunOutcome::RunStarted) {
        isProccessingClipboard_ = false;
    }
    return outcome;
}

void OutsideRequests::quickClipboardAction() {
    isProccessingClipboard_ = true;
    offerToPalette(platform::Pasteboard::general(), false);
}

void OutsideRequests::quickClipboardActionFromHotKey() {
    isProccessingClipboard_ = true;
    offerToPalette(platform::Pasteboard::general(), true);
}

std::optional<QString> OutsideRequests::outsideTextRefusal() const {
    const NotePane* editor = frontEditor_();
    if (editor == nullptr || !editor->note().isHeld()) {
        return std::nullopt;
    }
    return QStringLiteral(
        "The paragraphs of the note are being rearranged, so nothing was put into the note. "
        "Send it again once the rearranging is saved or cancelled.");
}

std::optional<QString> OutsideRequests::sendTextToNote(const platform::Pasteboard& pasteboard) {
    if (auto refusal = outsideTextRefusal()) {
        return refusal;
    }
    const auto text = pasteboardText(pasteboard);
    if (!text) {
        return std::nullopt;
    }
    NotePane* editor = frontEditor_();
    std::optional<QString> refusal;
    if (editor != nullptr) {
        editor->endTemporaryText();
        // Recorded as a run's result is, so that the history can bring back
        // the note this text replaced.
        const QString before = editor->note().text();
        CommandRunner::AppliedResult applied =
            runner_->applyResultToText(*text, before, CommandRunner::RefusalSaid::ByCaller);
        if (applied.note) {
            recordNoteChange(Note::kOutsideTextTitle, before, *applied.note);
        }
        // The window's bar says why the text was left out; the sender hears
        // it too.
        refusal = std::move(applied.refusal);
        if (refusal) {
            sayInWindow(*refusal);
        }
    }
    showMainWindow_();
    return refusal;
}

std::optional<QString> OutsideRequests::openFileFromService(const platform::Pasteboard& pasteboard) {
    if (auto refusal = outsideTextRefusal()) {
        return refusal;
    }
    const std::vector<QUrl> files = pasteboard.fileURLs();
    if (files.empty()) {
        return std::nullopt;
    }
    const QUrl& file = files.front();
    NotePane* editor = frontEditor_();
    if (isAudioVisual(file) || isImage(file)) {
        if (editor != nullptr) {
            isAudioVisual(file) ? editor->transcribeAudio(file) : editor->recognizeText(file);
            showMainWindow_();
        }
        return std::nullopt;
    }
    const OutsideFile read =
        readOutsideFile(file.toLocalFile(), editor != nullptr ? editor->note().largestText : kLargestNote);
    // The sender hears why its file left the note as it was.
    if (!read.text) {
        return read.failure;
    }
    if (editor == nullptr) {
        return std::nullopt;
    }
    editor->endTemporaryText();
    // A text too large for the note leaves it as it is, and the sender hears why.
    if (auto refused = editor->note().replaceFromOutside(*read.text, Note::kOpenedFileTitle)) {
        return refused;
    }
    showMainWindow_();
    return std::nullopt;
}

std::optional<QString> OutsideRequests::openFiles(const QStringList& paths) {
    const std::optional<QString> refusal = openReadableFiles(paths);
    // Files come here from a file manager or a desktop whose standard error
    // no person reads, and whose answer to the request nobody sees.
    if (refusal) {
        sayInWindow(*refusal);
    }
    return refusal;
}

void OutsideRequests::sayInWindow(const QString& words) const {
    // Another program's request comes while the person may be typing: the
    // bar says it without taking their keys. The same refusal again (the
    // same file handed over twice) is one line.
    NotePane* editor = frontEditor_();
    if (editor != nullptr && editor->hostWindow() != nullptr) {
        editor->tellUnasked(QStringLiteral("refusedFromOutside:") + words, words);
    }
}

std::optional<QString> OutsideRequests::openReadableFiles(const QStringList& paths) {
    if (auto refusal = outsideTextRefusal()) {
        return refusal;
    }
    NotePane* editor = frontEditor_();
    for (const QString& path : paths) {
        const QUrl file = QUrl::fromLocalFile(path);
        if (isAudioVisual(file) || isImage(file)) {
            if (editor != nullptr) {
                isAudioVisual(file) ? editor->transcribeAudio(file) : editor->recognizeText(file);
                showMainWindow_();
            }
            return std::nullopt;
        }
    }
    std::optional<QString> joined;
    QStringList failures;
    const std::uint64_t largest = editor != nullptr ? editor->note().largestText : kLargestNote;
    for (const QString& path : paths) {
        const OutsideFile read = readOutsideFile(path, largest);
        if (read.text) {
            joined = joined.value_or(QString()) + *read.text + u'\n';
        } else {
            failures.push_back(read.failure);
        }
    }
    // Replacing the note with nothing because no file could be read would
    // lose the note for a typing mistake; the sender hears why instead.
    if (!joined) {
        return failures.isEmpty() ? std::nullopt : std::optional<QString>(failures.join(u'\n'));
    }
    for (const QString& failure : failures) {
        qCInfo(lcServices).noquote() << failure;
    }
    if (editor == nullptr) {
        return std::nullopt;
    }
    joined->chop(1);
    editor->endTemporaryText();
    // Each file may fit where their join does not: the note is left as it
    // is, and the sender hears why.
    if (auto refused = editor->note().replaceFromOutside(*joined, Note::kOpenedFileTitle)) {
        return refused;
    }
    showMainWindow_();
    // The files that were read went into the note; the person still hears
    // which were left out.
    if (!failures.isEmpty()) {
        sayInWindow(failures.join(u'\n'));
    }
    return std::nullopt;
}

void OutsideRequests::printStandardInputText() {
    NotePane* editor = frontEditor_();
    if (!stdinText_ || editor == nullptr || standardInputTextPrinted_) {
        return;
    }
    standardInputTextPrinted_ = true;
    const QByteArray text = editor->note().text().toUtf8() + '\n';
    std::cout.flush();
    platform::writeAll(standardInputTextOutput_,
                       std::string_view(text.constData(), std::size_t(text.size())));
}

bool OutsideRequests::aHotKeyIsBound() const {
    return std::any_of(hotKeyBindings_.begin(), hotKeyBindings_.end(), [](const auto& binding) {
        return binding.second == platform::HotKeyBinder::BindResult::Bound;
    });
}

}  // namespace scrivloom
