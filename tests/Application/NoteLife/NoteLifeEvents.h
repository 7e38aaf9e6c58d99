#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace note_life {

// One thing that happens to the note: done by the person at the window, by
// another machine or a sync tool in the sync folder, by the disk, or the end
// of the process. A run is a list of them, drawn from one seed
// (eventsOfSeed) or written out as a fixed row.
struct Event {
    enum class Kind {
        // The person types `amount` words at the end of the note, `choice`
        // keys a second (5 to 15), each key through the keyboard's path.
        Type,
        // `amount` seconds pass on the clock, a second at a time: saves come
        // due, and every 30 s the sync timer pulls.
        Wait,
        // The other machine writes a newer text into the sync folder; the
        // folder watch reports it `choice` tenths of a second later.
        RemoteNewer,
        // The other machine writes a newer text, and this machine's pull of
        // it runs on the store's queue up to its hand-over to the editor,
        // which waits on the main queue while the next event begins.
        RemoteMidway,
        // A sync tool puts back an older record (reported at once).
        RemoteOlder,
        // The other machine writes `amount` newer texts a second apart, each
        // reported by the watch, while nobody types here. With `choice` odd
        // the store's queue is slow: each pull waits there until its second
        // has passed, and meets whatever the second brought due.
        RemoteSeveral,
        // The record is replaced by a copy cut short, `amount` times in a
        // row, each mended `choice` tenths of a second later.
        RemoteDamaged,
        // The record becomes a link to a file outside the sync folder: a
        // record of another folder (`choice` even) or a plain private file.
        RemoteLink,
        // The other machine writes a text larger than this machine's notes.
        RemoteOversize,
        // A whole-note command (`choice` picks it) starts and runs until
        // CommandEnd: the editor waits for its result meanwhile.
        CommandBegin,
        CommandEnd,
        // A command of the action table (`choice` picks it) runs to its end.
        MenuCommand,
        // "Prepend Lines With" asks for its text; the prompt waits.
        Prompt,
        // The prompt is answered: OK (`choice` odd) or Cancel.
        PromptAnswer,
        Undo,
        Redo,
        // The paragraphs are being rearranged: the note is held.
        Hold,
        // The rearranging ends: cancelled (`choice` 0), saved in the same
        // order (1) or in a new order (2).
        Release,
        // An earlier text of the note (`choice` steps back) is previewed,
        // the preview ended, or the earlier text restored.
        Preview,
        PreviewEnd,
        Restore,
        // A file is handed over: a text (`choice` even) or bytes that are no
        // text, dropped on the window (`choice` below 2) or named by a
        // second start.
        HandedFile,
        // The person dismisses the oldest notice on show.
        Dismiss,
        // The note's folder fills up: every write there fails, until
        // DiskBack.
        DiskFull,
        DiskBack,
        // Another program puts a file larger than a note in the note's
        // place, until OversizeGone takes it away.
        OversizeInPlace,
        OversizeGone,
        // The process ends now, without a word, and starts again from what
        // is on disk.
        Crash,
        // The process will end at the `amount`th of its writes to reach the
        // named point `choice` % 3 (FaultPoints.h) of a file of the kind
        // `choice` / 3 (any, the note, the record, a kept copy, the
        // settings), and start again from disk.
        CrashAt,
        // A signal asks the process to quit: SIGTERM (`choice` 0), SIGHUP
        // (1) or SIGINT (2), caught by the application's watcher as the
        // kernel hands it over; or (3) the person quits from the menu.
        Quit,
        // The person answers the quit's question: Cancel (`choice` 0),
        // Copy to Clipboard (1) or Quit Anyway (2).
        QuitAnswer,
        // The display goes away: the toolkit ends the process from inside
        // its event loop, and only the application's rescue runs.
        DisplayEnd,
        // Another program sends a text into the note through
        // `--service text`: one that fits (`choice` 0), or one over the
        // note's limit (1).
        ServiceText,
        // The person pastes a text that fits (`choice` 0), or one that would
        // take the note over its limit (1).
        Paste,
        // The note's folder, where its copies are kept, is missing at a
        // start (a share not mounted yet) and back at the next.
        FolderAway,
    };
    Kind kind = Kind::Wait;
    int amount = 1;
    int choice = 0;
};

// How many kinds there are, for tables that name each.
inline constexpr int kEventKinds = int(Event::Kind::FolderAway) + 1;

// The run that `seed` draws: `count` events.
std::vector<Event> eventsOfSeed(std::uint32_t seed, int count);

// An event in words, and a list of them, one a line, numbered from 1.
std::string describe(const Event& event);
std::string describe(const std::vector<Event>& events, std::size_t upTo);

}  // namespace note_life
