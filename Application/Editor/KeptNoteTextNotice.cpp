#include "Application/Editor/KeptNoteTextNotice.h"

namespace scrivloom {
namespace {

// What happened, and where the text is now.
struct Words {
    QString happened;
    QString where;
};

Words keptNoteTextWords(const KeptNoteText& kept, bool whileRearranging) {
    const QString keptIn = QString::fromStdString(kept.keptIn.string());
    // The rearranging still shows this computer's text: the pulled one
    // waits, and what becomes of it is the person's next step to choose.
    if (whileRearranging && kept.kind == KeptNoteText::Kind::UnsentChanges) {
        return {
            QStringLiteral(
                "A newer text came from the sync folder while the paragraphs are being rearranged."),
            QStringLiteral("This computer's text, which never reached the sync folder, is kept in %1. Saving "
                           "the new order makes it the note and keeps the newer text beside it; cancelling "
                           "shows the newer text.")
                .arg(keptIn)};
    }
    switch (kept.kind) {
        case KeptNoteText::Kind::Unreadable:
            // The note opens empty, or a save goes over the file, so the
            // person must know where its bytes are before anything is
            // written there.
            return {
                QStringLiteral("The note file could not be read as text."),
                QStringLiteral("%1 does not read as text (%2). Its bytes are kept unchanged in %3, and what "
                               "this window shows is saved in the note's place.")
                    .arg(QString::fromStdString(kept.file.string()), QString::fromStdString(kept.why),
                         keptIn)};
        // Sync replaced a text the person may still want: the note changed
        // under them, or another machine's words left the sync folder.
        case KeptNoteText::Kind::UnsentChanges:
            return {QStringLiteral("The note from the sync folder replaced this computer's text."),
                    QStringLiteral(
                        "The text this computer had, which never reached the sync folder, is kept in %1.")
                        .arg(keptIn)};
        case KeptNoteText::Kind::ReplacedRecord:
            return {
                QStringLiteral("This note replaced another computer's text in the sync folder."),
                QStringLiteral("Another computer changed the note in the sync folder before the changes made "
                               "here reached it. Its text is kept in %1.")
                    .arg(keptIn)};
        // Said as the rearranging ends, or as a save made here goes ahead of
        // a pulled text: the same words fit both.
        case KeptNoteText::Kind::ReplacedPulledText:
            return {QStringLiteral("This note replaced another computer's text."),
                    QStringLiteral("Another computer's text came while changes made here (typing, a "
                                   "command's result, a new order of paragraphs) were on their way, and they "
                                   "replaced it. Its text is kept in %1.")
                        .arg(keptIn)};
        // Another machine's words never reached this one; the person is the
        // only one who can tell what they were, and the next save replaces
        // the record they came in.
        case KeptNoteText::Kind::UnreadableRecord:
            return {
                QStringLiteral("The note from the sync folder could not be read."),
                QStringLiteral("%1. What it holds is kept unchanged in %2, and the next save of this note "
                               "replaces it in the sync folder.")
                    .arg(QString::fromStdString(kept.why), keptIn)};
        // Nothing was read through the link, so only where it led can be
        // kept: saying its contents are kept would send the person looking
        // for text that is not there.
        case KeptNoteText::Kind::LinkedRecord:
            return {
                QStringLiteral("The note from the sync folder could not be read."),
                QStringLiteral("%1. Nothing was read through the link: the path it leads to is kept in %2, "
                               "and the next save of this note puts a record in its place in the sync "
                               "folder.")
                    .arg(QString::fromStdString(kept.why), keptIn)};
        // Said at the next start: the application ended, without a window
        // to ask on, while the note file would not take the text.
        case KeptNoteText::Kind::NotSaved:
            return {QStringLiteral("The note could not be saved before Scrivloom ended."),
                    QStringLiteral("The note file would not take the text (%1). The text the window had is "
                                   "kept in %2.")
                        .arg(QString::fromStdString(kept.why), keptIn)};
    }
    return {};
}

}  // namespace

QString keptNoteTextNotice(const KeptNoteText& kept, bool whileRearranging) {
    const Words words = keptNoteTextWords(kept, whileRearranging);
    return words.happened + u' ' + words.where;
}

QString keptNoteTextCause(const KeptNoteText& kept) {
    // A record that is a link and one whose bytes bring no text are the same
    // record that could not be read: one line, naming each copy kept.
    const KeptNoteText::Kind kind =
        kept.kind == KeptNoteText::Kind::LinkedRecord ? KeptNoteText::Kind::UnreadableRecord : kept.kind;
    return QString::number(static_cast<int>(kind)) + u':' + QString::fromStdString(kept.file.string());
}

}  // namespace scrivloom
