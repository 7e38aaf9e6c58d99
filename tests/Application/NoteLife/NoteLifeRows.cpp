/*
 * Holds the fixed rows: runs written out event by event rather than drawn from a seed. Each row
 * gives a name, a sentence on the failure its events play out, a list of numbers matching the
 * rules in rules() that failure concerns (for instance 3 for keys taken by a notice), and the
 * events themselves. typing and cancelledSignalQuitThen build the pieces several rows share, and
 * fixedRows builds the whole table once, on its first call.
 */
#include "tests/Application/NoteLife/NoteLifeRows.h"

namespace note_life {
namespace {

using Kind = Event::Kind;

// Every row types at 8 keys a second, inside the 5 to 15 a Type event allows, so rows that type
// differ only in how many words they add at the note's end.
Event typing(int words) {
    // The braces fill Event in its member order, kind, amount, choice, the same three-value form
    // every row below uses: typing(2) is {Kind::Type, 2, 8}, and {Kind::Wait, 6, 0} is six seconds
    // of clock passing one at a time.
    return {Kind::Type, words, 8};
}

// Typing while saves fail, a signal's quit answered Cancel, more typing, and
// then `again` (a signal of its own, or any other event).
std::vector<Event> cancelledSignalQuitThen(std::vector<Event> again) {
    // The fixed lead-in, read by each kind's meaning: the folder fills, so saves of the next two
    // words fail; Quit with choice 0 is SIGTERM, and QuitAnswer with choice 0 answers Cancel, so
    // the process keeps running with those words unsaved; two more words follow while the disk is
    // still full, and whatever comes next meets both unsaved pairs.
    std::vector<Event> events = {
        {Kind::DiskFull, 1, 0}, typing(2), {Kind::Quit, 1, 0}, {Kind::QuitAnswer, 1, 0}, typing(2)};
    // The extra events go after the lead-in, so both rows that use this open with the same five
    // events: one follows with SIGTERM twice, the same signal as the cancelled one, the other with
    // SIGHUP (Quit, choice 1) and then a Crash.
    events.insert(events.end(), again.begin(), again.end());
    // Returned by value, so each call gives the row its own list of events.
    return events;
}

}  // namespace

// Choices in the rows, read by each kind's rules: Quit 3 is the person's menu quit; QuitAnswer 2
// is Quit Anyway; Release 2 saves a new order and 0 cancels; RemoteLink 1, being odd, points at a
// plain private file and 0 at another folder's record; ServiceText and Paste 1 go over the note's
// limit; RemoteSeveral with choice 1 makes the store's queue slow, with 0 it does not;
// PromptAnswer 1 is OK; Preview 1 steps one text back.
const std::vector<FixedRow>& fixedRows() {
    // A function-local static, built on the first call and kept for the process's life. CrashAt's
    // choice splits as choice % 3 for the point and choice / 3 for the file kind (any, note,
    // record, kept copy, settings): 2 + 3 * 3 = 11 gives point 2 of a kept copy, 1 + 3 * 3 = 10
    // point 1 of a kept copy, and a bare 3 point 0 of the note. RemoteNewer's choice is the
    // watch's delay in tenths of a second: 5 is half a second, 25 is 2.5 s, 36 is 3.6 s.
    static const std::vector<FixedRow> rows = {
        {"PullWhileTyping",
         "a notice that came unasked took the keys typed after it",
         {3},
         {typing(2), {Kind::RemoteNewer, 1, 5}, typing(4)}},
        {"DamagedRecordWhileTyping",
         "the notice of a damaged record took the keys typed after it",
         {3},
         {typing(1), {Kind::RemoteDamaged, 1, 10}, typing(3)}},
        {"RecordDamagedAgainAndAgain",
         "a record cut short for moments again and again was said each time",
         {5},
         {{Kind::RemoteDamaged, 4, 1}}},
        {"PullWhileRearranging",
         "a pulled text was said to have replaced the text the rearranging still "
         "showed",
         {6},
         {typing(2),
          {Kind::Hold, 1, 0},
          {Kind::RemoteNewer, 1, 0},
          {Kind::Wait, 6, 0},
          {Kind::Release, 1, 2}}},
        {"PullWhileACommandRuns",
         "a pull while a command is built",
         {1, 6},
         {typing(2),
          {Kind::CommandBegin, 1, 0},
          {Kind::RemoteNewer, 1, 0},
          {Kind::CommandEnd, 1, 0},
          {Kind::Wait, 6, 0}}},
        {"KeptThenCrash",
         "a text kept as a pull replaced typing was never told after the process "
         "ended",
         {2},
         {typing(2), {Kind::RemoteNewer, 1, 0}, {Kind::Crash, 1, 0}}},
        {"CrashRightAfterAKeptCopy",
         "a crash just after a copy was kept left it unlisted",
         {2},
         {typing(2), {Kind::CrashAt, 1, 2 + 3 * 3}, {Kind::RemoteNewer, 1, 0}}},
        {"RecordLinkedToAPrivateFile",
         "a record that is a link was read through",
         {4},
         {{Kind::RemoteLink, 1, 1}}},
        {"RecordLinkedToAnotherFoldersRecord",
         "a record that is a link became the note",
         {4},
         {{Kind::RemoteLink, 1, 0}}},
        {"PullWhileAPromptWaits",
         "a pull while a prompt waited made its OK say something went wrong",
         {6},
         {typing(1),
          {Kind::Wait, 6, 0},
          {Kind::Prompt, 1, 0},
          {Kind::RemoteNewer, 1, 0},
          {Kind::PromptAnswer, 1, 1}}},
        {"PullWhileTheFolderIsFull",
         "with the note's folder full, typing and another machine's texts could "
         "not be kept, and were "
         "replaced",
         {1},
         {{Kind::DiskFull, 1, 0},
          {Kind::RemoteNewer, 1, 1},
          {Kind::Type, 4, 5},
          {Kind::RemoteNewer, 1, 36},
          {Kind::Wait, 7, 0}}},
        {"SaveOverATooLargeRecordWhileTheFolderIsFull",
         "a save went over another machine's text too large for a note, which the full folder could not keep",
         {1},
         {{Kind::DiskFull, 1, 0}, {Kind::Type, 4, 10}, {Kind::RemoteOversize, 1, 0}, {Kind::Wait, 6, 0}}},
        {"PullAfterALinkOverThisMachinesUpload",
         "a link took the place of this machine's upload for a moment, and another machine's text came after "
         "it",
         {1},
         {{Kind::Type, 4, 7},
          {Kind::Prompt, 1, 0},
          {Kind::Type, 4, 12},
          {Kind::Type, 2, 5},
          {Kind::RemoteLink, 1, 0},
          {Kind::RemoteMidway, 1, 0},
          {Kind::RemoteLink, 1, 0}}},
        {"SaveOverAnUnreadRecord",
         "a save's upload went over a newer record another machine wrote since "
         "the last pull, unread and "
         "unkept",
         {1},
         {{Kind::Type, 2, 13},
          {Kind::Type, 4, 6},
          {Kind::RemoteNewer, 1, 30},
          {Kind::Type, 4, 11},
          {Kind::Wait, 7, 0}}},
        {"SaveOverARecordWhoseTextIsKeptAlready",
         "a save over another machine's record, whose text a copy beside the note held already, told a copy "
         "it had not made, and the program ended on it",
         {1},
         {{Kind::RemoteMidway, 1, 0},
          {Kind::DiskFull, 1, 0},
          {Kind::RemoteOlder, 1, 0},
          {Kind::Wait, 2, 0},
          {Kind::Type, 3, 8},
          {Kind::Type, 2, 5},
          {Kind::Type, 3, 10},
          {Kind::Wait, 1, 0},
          {Kind::DiskBack, 1, 0},
          {Kind::Wait, 5, 0},
          {Kind::RemoteOlder, 1, 0},
          {Kind::Type, 3, 13}}},
        {"SignalQuitCancelledThenTheSameSignal",
         "after Cancel, the same signal again ended the process inside its "
         "handler: no save, no copy",
         {1, 2},
         cancelledSignalQuitThen({{Kind::Quit, 1, 0}, {Kind::Quit, 1, 0}})},
        {"SignalQuitCancelledThenAnotherSignal",
         "after Cancel, another signal was ignored: no question, no copy, and "
         "the logout's SIGKILL lost the "
         "typing",
         {1, 2},
         cancelledSignalQuitThen({{Kind::Quit, 1, 1}, {Kind::Crash, 1, 0}})},
        {"SignalQuitAnsweredWhileSavesFail",
         "a signal's quit answered Quit Anyway while saves failed",
         {1, 2},
         {{Kind::OversizeInPlace, 1, 0}, typing(2), {Kind::Quit, 1, 2}, {Kind::QuitAnswer, 1, 2}}},
        {"SignalQuitAsksWhileTyping",
         "the question of a quit a signal asked for took the keys typed after it, "
         "and a typed space answered it unread; the logout's kill follows",
         {1, 2, 3},
         {{Kind::DiskFull, 1, 0}, typing(1), {Kind::Quit, 1, 0}, typing(3), {Kind::Crash, 1, 0}}},
        {"QuitItemAsksLaterWhileTyping",
         "the question of the person's quit came back a moment after the window "
         "closed, and took the keys typed after it",
         {3},
         {{Kind::DiskFull, 1, 0}, typing(1), {Kind::Quit, 1, 3}, {Kind::Wait, 1, 0}, typing(3)}},
        {"SignalWhileTheQuitItemAsks",
         "a signal while the question of the person's quit was on show kept a "
         "copy that no notice named",
         {2},
         {{Kind::DiskFull, 1, 0}, typing(1), {Kind::Quit, 1, 3}, {Kind::Wait, 1, 0}, {Kind::Quit, 1, 0}}},
        {"QuitItemWithAKeptCopyListed",
         "a quit under way closed the window with a kept copy listed",
         {2},
         {typing(2), {Kind::RemoteNewer, 1, 0}, {Kind::Quit, 1, 3}}},
        {"DisplayEndsWhileSavesFail",
         "the display went away while saves failed",
         {1, 2},
         {typing(1), {Kind::DiskFull, 1, 0}, typing(2), {Kind::DisplayEnd, 1, 0}}},
        {"TextSentOverTheNotesLimit",
         "a text from another program over the note's limit",
         {1, 6},
         {typing(1), {Kind::ServiceText, 1, 1}, {Kind::ServiceText, 1, 0}}},
        {"TextSentOverTheLimitWhileTyping",
         "the refusal of a text another program sent came on a sheet that took "
         "the keys typed after it",
         {3},
         {typing(1), {Kind::ServiceText, 1, 1}, typing(3)}},
        {"PasteOverTheLimitAfterAnUndo",
         "a refused paste after an undo",
         {6, 7},
         {typing(2), {Kind::MenuCommand, 1, 1}, {Kind::Undo, 1, 0}, {Kind::Paste, 1, 1}, {Kind::Redo, 1, 0}}},
        {"OlderRecordPutBackThenANewerOne",
         "a sync tool put back a record older than this machine's upload, another machine saved over it, and "
         "the pull replaced the typing this machine had synced, unkept",
         {1},
         {{Kind::RemoteNewer, 1, 0},
          typing(2),
          {Kind::Wait, 6, 0},
          {Kind::RemoteOlder, 1, 0},
          {Kind::RemoteNewer, 1, 0},
          {Kind::Wait, 1, 0}}},
        {"KeptCopyWhileTheFolderIsAwayForAStart",
         "a copy listed for the next start was dropped when its folder was "
         "missing at one start",
         {2},
         {typing(2), {Kind::RemoteNewer, 1, 0}, {Kind::Crash, 1, 0}, {Kind::FolderAway, 1, 0}}},
        {"PulledTextTheFullFolderCouldNotTakeAcrossAStart",
         "a pulled text the full note's folder could not take was taken as known; after the process ended, "
         "the next start pulled nothing and the next save went over the other machine's words",
         {1},
         {{Kind::DiskFull, 1, 0},
          {Kind::RemoteNewer, 1, 0},
          {Kind::Crash, 1, 0},
          {Kind::DiskBack, 1, 0},
          typing(2),
          {Kind::Wait, 7, 0}}},
        {"PullIntoANoteMadeAfreshAcrossTheFoldersAbsence",
         "a newer text pulled into the note a start made afresh without its folder was taken as known; once "
         "the folder was back with the older note, nothing was pulled and the quit's save went over it",
         {1, 6},
         {{Kind::RemoteNewer, 1, 25}, {Kind::FolderAway, 1, 0}, {Kind::Quit, 1, 1}}},
        {"OlderRecordPutBackOverAPulledTextTheFullFolderCouldNotTake",
         "a sync tool put back a record older than the pulled text the full note's folder could not take, "
         "and the pull replaced that text in the editor, unkept, as one the sync folder held",
         {1},
         {{Kind::DiskFull, 1, 0},
          {Kind::RemoteNewer, 1, 0},
          {Kind::RemoteNewer, 1, 0},
          {Kind::RemoteOlder, 1, 0},
          {Kind::DiskBack, 1, 0},
          {Kind::Wait, 7, 0}}},
        {"UndoBackToAPulledTextThenAPull",
         "an undo back to the other machine's earlier text, replaced by its next one, was kept and told as "
         "this computer's text that never reached the sync folder",
         {1, 6},
         {{Kind::RemoteNewer, 1, 0},
          {Kind::Wait, 6, 0},
          {Kind::RemoteNewer, 1, 0},
          {Kind::Undo, 1, 0},
          {Kind::RemoteNewer, 1, 0}}},
        {"PreviewWhileTextsComeInARow",
         "texts that came one after another during a preview had the note's pulled text kept and told as "
         "this computer's text that never reached the sync folder",
         {1, 6},
         {{Kind::RemoteNewer, 1, 0},
          {Kind::RemoteNewer, 1, 0},
          {Kind::Preview, 1, 1},
          {Kind::RemoteSeveral, 3, 0},
          {Kind::PreviewEnd, 1, 0}}},
        {"SignalQuitAnsweredByASaveOnceTheFolderHasRoom",
         "the copy a signal's quit kept before asking left the list once a save wrote the note, unseen and "
         "undismissed, and stayed on disk untold",
         {2},
         {{Kind::DiskFull, 1, 0},
          typing(2),
          {Kind::Quit, 1, 0},
          typing(2),
          {Kind::DiskBack, 1, 0},
          {Kind::Wait, 6, 0},
          typing(1)}},
        // The rows below hold the simulation's own accounting of a crash to
        // what the next start finds: each once reported a loss no person
        // would have had.
        {"PasteAcrossAStartWithoutTheFolder",
         "a word pasted just before the process ended was owed as if typed long before; one pasted before a "
         "save came due must still be found",
         {1},
         {{Kind::Wait, 8, 0},
          {Kind::Paste, 1, 0},
          {Kind::FolderAway, 1, 0},
          {Kind::Paste, 1, 0},
          {Kind::Wait, 7, 0},
          {Kind::FolderAway, 1, 0}}},
        {"CrashPointAtAStartWithoutTheFolder",
         "a crash point that fell in the start without the note's folder put back the disk of that start "
         "after the folder came back, and the saved note was gone",
         {1},
         {typing(2),
          {Kind::Wait, 7, 0},
          {Kind::RemoteNewer, 1, 0},
          {Kind::CrashAt, 1, 3},
          {Kind::FolderAway, 1, 0}}},
        {"CrashBeforeAKeptCopyIsRenamed",
         "typing younger than the save delay, in a copy's temporary file that the crash left unrenamed, was "
         "owed as if on disk",
         {1},
         {typing(2), {Kind::CrashAt, 1, 1 + 3 * 3}, {Kind::RemoteNewer, 1, 0}}},
        {"CrashAfterAFileTakesTheNotesPlace",
         "saved typing that another program's file in the note's place took off the disk was owed after a "
         "crash before any save was due",
         {1},
         {typing(2), {Kind::Wait, 7, 0}, {Kind::OversizeInPlace, 1, 0}, {Kind::Crash, 1, 0}}},
        {"RecordMendedAfterThisMachinesUpload",
         "a record cut short and mended was mended to the other machine's older record, over this machine's "
         "upload",
         {1},
         {{Kind::RemoteNewer, 1, 0},
          typing(2),
          {Kind::Wait, 7, 0},
          {Kind::RemoteDamaged, 1, 0},
          {Kind::RemoteNewer, 1, 0},
          {Kind::Wait, 7, 0}}},
        {"NewOrderOverTextsThatCameInARow",
         "a pulled text kept aside as the rearranging ended was looked for in the bar before the main queue "
         "had turned to tell it",
         {2},
         {{Kind::Hold, 1, 0}, {Kind::RemoteSeveral, 2, 0}, {Kind::Release, 1, 2}}},
        {"RearrangingBeginsAfterTwoPullsStoppedAtTheirHandOver",
         "a copy told before the rearranging began, while a pull waited for the store, was counted as said "
         "while the rearranging showed this computer's text",
         {6},
         {typing(2), {Kind::RemoteMidway, 1, 0}, {Kind::RemoteMidway, 1, 0}, {Kind::Hold, 1, 0}}},
        {"MenuCommandMeetsAPullAtItsHandOver",
         "the note's text kept as a waiting pull replaced it during a command's run was looked for in the "
         "bar "
         "before the main queue had turned to tell it",
         {2},
         {{Kind::CommandEnd, 1, 0},
          {Kind::RemoteSeveral, 2, 1},
          {Kind::RemoteMidway, 1, 0},
          {Kind::Release, 1, 0},
          {Kind::Redo, 1, 0},
          {Kind::MenuCommand, 1, 0}}},
    };
    // Every call returns a reference to the same const vector, in the order written, so a caller
    // may keep it across calls but cannot change it.
    return rows;
}

}  // namespace note_life
