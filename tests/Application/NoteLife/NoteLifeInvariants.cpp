/*
 * Holds the seven checks of the note's life and the word finder the simulation uses to spot what
 * it put into texts. Each check reads a Ledger of what must be found and an Observed snapshot
 * taken after an event, and returns nothing when its rule holds or one message built by list().
 * rules() pairs each check with its number and wording, in order 1 to 7. The helpers lower-case
 * the observed texts before searching, so a word is found whatever its case.
 */
#include "tests/Application/NoteLife/NoteLifeInvariants.h"

#include <QRegularExpression>
#include <algorithm>
#include <map>
#include <sstream>

namespace note_life {
namespace {

// Decodes the bytes as UTF-8 before lower-casing, so a case change made by a command does not hide
// a word.
QString lower(const std::string& bytes) {
    return QString::fromUtf8(bytes).toLower();
}

// Drops the paths but keeps the order, so entry i of the result is the text of files[i]; rule 4
// relies on that to name the file a word was found in.
std::vector<QString> lowered(const std::vector<SeenFile>& files) {
    std::vector<QString> texts;
    for (const auto& [path, bytes] : files) {
        texts.push_back(lower(bytes));
    }
    return texts;
}

// Plain substring test on each text; an empty list holds nothing, so it gives false.
bool anyHolds(const std::vector<QString>& texts, const QString& word) {
    return std::any_of(texts.begin(), texts.end(),
                       [&word](const QString& text) { return text.contains(word); });
}

// Joins at most eight items with "; " and counts the rest: ten items give the first eight, then ";
// and 2 more". An empty list gives "".
std::string list(const std::vector<std::string>& items) {
    std::ostringstream out;
    for (std::size_t i = 0; i < items.size() && i < 8; ++i) {
        out << (i == 0 ? "" : "; ") << items[i];
    }
    if (items.size() > 8) {
        out << "; and " << items.size() - 8 << " more";
    }
    return out.str();
}

// Rule 1.
std::optional<std::string> nothingIsLost(const Ledger& ledger, const Observed& seen) {
    // While the process is down there is no note, and the empty text matches nothing, so only the
    // file, kept copies and the record can hold a word.
    const QString note = seen.note.value_or(QString()).toLower();
    const QString noteFile = seen.noteFile.toLower();
    const QString record = seen.record.toLower();
    const std::vector<QString> kept = lowered(seen.kept);
    // The other machine writes its texts on what it last pulled: one that
    // this machine uploaded meanwhile (a save, a quit's) is written over
    // there, and kept and told there, as this machine keeps the other's.
    const std::vector<QString> keptThere = lowered(seen.keptByTheOtherMachine);
    std::vector<std::string> lost;
    // Typed words may also sit in copies the other machine kept but not in the record; the other
    // machine's words may sit in the record but not in its own kept copies. The flag picks which
    // of the two places counts.
    const auto look = [&](const QString& word, bool inRecordToo) {
        if (note.contains(word) || noteFile.contains(word) || anyHolds(kept, word) ||
            (!inRecordToo && anyHolds(keptThere, word)) || (inRecordToo && record.contains(word))) {
            return;
        }
        lost.push_back(word.toStdString());
    };
    for (const QString& word : ledger.typedWords) {
        look(word, false);
    }
    for (const QString& word : ledger.remoteWords) {
        look(word, true);
    }
    // Nothing lost means the rule holds; every word missing everywhere is named, not only the
    // first.
    if (lost.empty()) {
        return std::nullopt;
    }
    return "in no place (the note, its file, a kept copy; for the other machine's words also the record): " +
           list(lost);
}

// Rule 2.
std::optional<std::string> keptIsListedUntilDismissed(const Ledger& ledger, const Observed& seen) {
    std::vector<std::string> untold;
    // Listed and there while the process runs: said by a notice on show
    // (the note's window stays on show through a quit under way). Not
    // while a pull's hand-over waits on the main queue: the copy the pull
    // kept is listed, and its notice waits there with the hand-over, which
    // no person sees between.
    if (seen.note && !seen.mainQueueWaits) {
        for (const auto& [path, bytes] : seen.kept) {
            // Only listed copies need a notice on show; unlisted ones are judged by the loop
            // below.
            if (!seen.listed.contains(path)) {
                continue;
            }
            // Notices name a copy by its file name, so the path's directories are left out of the
            // match.
            const QString name = QString::fromStdString(path.filename().string());
            const bool said = std::any_of(seen.notices.begin(), seen.notices.end(),
                                          [&name](const QString& notice) { return notice.contains(name); });
            if (!said) {
                untold.push_back(path.string() + " is listed, but no notice on show names it");
            }
        }
    }
    // A copy no longer listed passes only if some notice the person dismissed named its file; the
    // copy still on disk without either is reported.
    for (const auto& [path, bytes] : seen.kept) {
        if (seen.listed.contains(path)) {
            continue;
        }
        const QString name = QString::fromStdString(path.filename().string());
        bool dismissed = false;
        // Any one dismissed notice naming the file is enough; the loop ORs over all of them.
        for (const QString& notice : ledger.dismissed) {
            dismissed = dismissed || notice.contains(name);
        }
        if (!dismissed) {
            untold.push_back(path.string() +
                             " is neither listed for the next start nor dismissed by the person");
        }
    }
    if (untold.empty()) {
        return std::nullopt;
    }
    return "kept and not told: " + list(untold);
}

// Rule 3.
std::optional<std::string> keysGoToTheNote(const Ledger& ledger, const Observed&) {
    // Judged from the ledger alone: the simulation records each stray key as it happens.
    if (ledger.strayKeys.empty()) {
        return std::nullopt;
    }
    return "keys went elsewhere: " + list(ledger.strayKeys);
}

// Rule 4.
std::optional<std::string> nothingReadFromOutside(const Ledger& ledger, const Observed& seen) {
    std::vector<std::string> found;
    const std::vector<QString> files = lowered(seen.files);
    for (const QString& word : ledger.privateWords) {
        // The note counts only while the process runs.
        if (seen.note && seen.note->toLower().contains(word)) {
            found.push_back(word.toStdString() + " in the note");
        }
        // Each file holding the word gives its own entry, so one word in two files is reported
        // twice.
        for (std::size_t file = 0; file < files.size(); ++file) {
            if (files[file].contains(word)) {
                found.push_back(word.toStdString() + " in " + seen.files[file].first.string());
            }
        }
    }
    if (found.empty()) {
        return std::nullopt;
    }
    return "a private file's words were read through a link: " + list(found);
}

// Rule 5.
std::optional<std::string> oneNoticePerCause(const Ledger&, const Observed& seen) {
    std::vector<std::string> twice;
    std::map<QString, int> shown;
    for (const QString& notice : seen.notices) {
        // An entry is added when a text's count reaches 2, so a notice shown three times still
        // gives one entry.
        if (++shown[notice] == 2) {
            twice.push_back("said twice at once: \"" + notice.left(160).toStdString() + "\"");
        }
    }
    // A record is one cause, whichever copy of it each notice names.
    int aboutTheRecord = 0;
    for (const QString& notice : seen.notices) {
        // Any notice naming the record's file counts: two notices about different copies of it
        // give "the record said 2 times at once".
        aboutTheRecord += notice.contains(QStringLiteral("ckNoteRecordName.record")) ? 1 : 0;
    }
    if (aboutTheRecord > 1) {
        twice.push_back("the record said " + std::to_string(aboutTheRecord) + " times at once");
    }
    std::map<std::string, std::filesystem::path> copies;
    for (const auto& [path, bytes] : seen.kept) {
        // Empty copies are not compared, so two empty files are never reported as one text kept
        // twice.
        if (bytes.empty()) {
            continue;
        }
        // Keyed by the full bytes; the first path stays, and each later copy with the same bytes
        // is reported against it.
        const auto [earlier, fresh] = copies.emplace(bytes, path);
        if (!fresh) {
            twice.push_back("kept twice: " + earlier->second.string() + " and " + path.string());
        }
    }
    if (twice.empty()) {
        return std::nullopt;
    }
    return list(twice);
}

// Rule 6.
std::optional<std::string> reasonsAreTrue(const Ledger& ledger, const Observed& seen) {
    std::vector<std::string> false_;
    for (const auto& [path, bytes] : seen.kept) {
        const auto listed = seen.listed.find(path);
        // Only copies listed as unsent changes are tested, and only for an exact whole-text match
        // with a text the other machine wrote, not for shared words.
        if (listed == seen.listed.end() || listed->second != "unsentChanges") {
            continue;
        }
        for (const QString& remote : ledger.remoteTexts) {
            if (QString::fromUtf8(bytes) == remote) {
                false_.push_back(path.string() +
                                 " is kept as this computer's unsent changes, but holds a text the other "
                                 "machine wrote to the sync folder");
                // One entry per copy, even if several remote texts equal it.
                break;
            }
        }
    }
    std::vector<QString> said = seen.notices;
    // Alerts already answered are gone from the screen, so they are added to the notices on show
    // before the search.
    said.insert(said.end(), ledger.answered.begin(), ledger.answered.end());
    for (const QString& notice : said) {
        // No command of the simulation fails: a note that changed while one
        // ran is the reason to say.
        if (notice.contains(QStringLiteral("Something went wrong"))) {
            false_.push_back("\"" + notice.left(160).toStdString() +
                             "\" where the note changed while the command ran");
        }
    }
    for (const Refusal& refusal : ledger.refusals) {
        // Case-sensitive substring test of the expected reason; the message quotes what was said
        // with runs of whitespace collapsed and cut to 200 characters.
        if (!refusal.said.contains(refusal.because)) {
            false_.push_back(refusal.what + " was refused, and what was said does not say \"" +
                             refusal.because.toStdString() + "\": \"" +
                             refusal.said.simplified().left(200).toStdString() + "\"");
        }
    }
    // Only notices seen while the note was held are tested here.
    for (const QString& notice : ledger.saidWhileHeld) {
        if (notice.contains(QStringLiteral("replaced this computer's text"))) {
            false_.push_back("\"" + notice.left(160).toStdString() +
                             "\" while the rearranging still showed this computer's text");
        }
    }
    if (false_.empty()) {
        return std::nullopt;
    }
    return list(false_);
}

// Rule 7.
std::optional<std::string> refusedEditsChangeNothing(const Ledger& ledger, const Observed&) {
    // Judged from the ledger alone, where the simulation writes what each refused edit changed.
    if (ledger.refusedEditChanges.empty()) {
        return std::nullopt;
    }
    return list(ledger.refusedEditChanges);
}

}  // namespace

const std::vector<Rule>& rules() {
    // Built once on the first call; every caller gets the same list, with each entry's number
    // matching its place.
    static const std::vector<Rule> all = {
        {1,
         "every key typed and every newer record's text is in the note, the note's file or a kept file "
         "(after a crash: on disk, except typing younger than the save delay)",
         nothingIsLost},
        {2,
         "a kept file is listed for the next start before or as it is written, and leaves the list only "
         "when its notice was seen and dismissed",
         keptIsListedUntilDismissed},
        {3, "no key goes anywhere but the note while no window the person opened has the keyboard",
         keysGoToTheNote},
        {4,
         "nothing outside the note's own folders is read; nothing read through a link leaves the data folder",
         nothingReadFromOutside},
        {5, "one notice per cause: the same record or kept text is not kept or said twice at once",
         oneNoticePerCause},
        {6, "a refusal or failure says its true reason", reasonsAreTrue},
        {7, "an edit refused changes nothing: the note, its undo and its redo stay as they were",
         refusedEditsChangeNothing},
    };
    return all;
}

std::set<QString> wordsIn(const QString& text) {
    // Compiled once. Word boundaries keep a word inside a longer one out: "at12q" and "t12qx" give
    // nothing, while "T12Q, r3q zs4z" gives t12q, r3q and zs4z.
    static const QRegularExpression word(QStringLiteral("\\b(?:[tr]\\d+q|zs\\d+z)\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    std::set<QString> words;
    for (auto match = word.globalMatch(text); match.hasNext();) {
        // Lower-cased before insertion, so "T1Q" and "t1q" count as one word.
        words.insert(match.next().captured(0).toLower());
    }
    return words;
}

}  // namespace note_life
