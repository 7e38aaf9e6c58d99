#pragma once

#include <QString>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The rules of the note's life: read these first.
//
// The simulation (NoteLifeWorld.h) plays a seeded run of events on the real
// note, editor, data helper and record store, and after every event checks
// each rule below as an assertion of its own. The rules hold whatever
// happened, so they say nothing of which text the note should be: only that
// nothing typed or synced is lost, nothing is said falsely or twice, no key
// goes astray and nothing is read from outside the note's folders.
//
// A quit or an end of the display is an end of the process like a crash,
// after which the rules are checked on what the next start finds; but only a
// crash may lose typing, and only what rule 1 says: a quit answered, a quit
// that saved, a signal's quit that kept a copy and the display's end leave
// every key typed in the note's file or a kept copy that is listed (rules 1
// and 2), unless the person answered a question that said they were lost.
//
// Words stand for keys and texts: the person types words "t<n>q", the other
// machine writes words "r<n>q", and a private file outside the sync folder
// holds "zs<n>z". A word is found in a text whatever its case (a command may
// change it).

namespace note_life {

// Something the person or another program asked for that was refused for a
// reason the simulation knows: what it was, the words its true reason must
// hold, and all that was said of it (notices, alerts, a client's answer).
struct Refusal {
    std::string what;
    QString because;
    QString said;
};

// What the simulation knows it must find, kept as the events happen.
struct Ledger {
    // Words typed into the note and not since taken out by the person
    // (undo, a restore, a text the person put in its place). A crash lets
    // go of those younger than the save delay, and of those no save could
    // write while the person was told saves fail.
    std::set<QString> typedWords;
    // Words of texts the other machine wrote into the sync folder, newer
    // than what was there. A sync tool that replaced the record before
    // this machine read it lets go of those found nowhere else.
    std::set<QString> remoteWords;
    // The words of the files outside the note's folders.
    std::set<QString> privateWords;
    // Every text the other machine wrote.
    std::vector<QString> remoteTexts;
    // Keys that went anywhere but the note while no window the person
    // opened had the keyboard: the key and where it went.
    std::vector<std::string> strayKeys;
    // Alerts that refused what the person asked for and were answered at
    // once, in their words.
    std::vector<QString> answered;
    // Notices the person dismissed, in their words.
    std::vector<QString> dismissed;
    // Notices that appeared while the note was held, in their words.
    std::vector<QString> saidWhileHeld;
    // Refusals whose reason the simulation knows.
    std::vector<Refusal> refusals;
    // What refused edits changed (the note, what undo or redo would do), in
    // words.
    std::vector<std::string> refusedEditChanges;
};

// A file and its bytes.
using SeenFile = std::pair<std::filesystem::path, std::string>;

// What is there after an event.
struct Observed {
    // The note's text in the editor; nothing while the process is down.
    std::optional<QString> note;
    QString noteFile;
    // The copies kept of texts ("*.unsent-*", "*.unreadable-*"), anywhere
    // in the machine's folders.
    std::vector<SeenFile> kept;
    // The copies the other machine kept in its own folders: a text of this
    // machine's that it wrote over in the sync folder, uploaded as it wrote
    // its own, is kept there, and its person told.
    std::vector<SeenFile> keptByTheOtherMachine;
    // Every regular file in the machine's folders and the sync folder
    // (links are not followed).
    std::vector<SeenFile> files;
    // The text of the note's record in the sync folder ("" without one).
    QString record;
    // The kept texts listed for the next start in the settings file as it
    // is on disk (what the next start reads): where each is kept, and its
    // kind as the list names it ("unsentChanges", "unreadableRecord", ...).
    std::map<std::filesystem::path, std::string> listed;
    // The notices on show, each in its words.
    std::vector<QString> notices;
    // A pull's hand-over waits on the main queue (the event stopped it
    // there): the notices the pull posted with it are not on show yet.
    bool mainQueueWaits = false;
    bool held = false;
};

struct Rule {
    int number;
    // The rule in words, for the failure message.
    const char* words;
    // Nothing when the rule holds; else what broke it, in words.
    std::function<std::optional<std::string>(const Ledger&, const Observed&)> check;
};

// The rules, in their order: each run checks every one after every event.
const std::vector<Rule>& rules();

// The words of `text` that the simulation put there ("t<n>q", "r<n>q",
// "zs<n>z"), in lower case.
std::set<QString> wordsIn(const QString& text);

}  // namespace note_life
