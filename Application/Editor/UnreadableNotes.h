#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Application/Editor/TextFile.h"

namespace scrivloom {

// A text kept beside the note before it was replaced, which the person is
// to be told of.
struct KeptNoteText {
    enum class Kind {
        // The bytes of a note file that did not read as text.
        Unreadable,
        // This machine's changes that never reached the sync folder, before
        // a text pulled from there replaced them.
        UnsentChanges,
        // Another machine's record text, which this machine had not taken
        // in, before this machine's changes replaced it in the sync folder.
        ReplacedRecord,
        // Another machine's text that was pulled while an edit made here
        // was on its way (held back by the rearranging, or saved before the
        // editor had the pulled text), before that edit replaced it.
        ReplacedPulledText,
        // The bytes of the note's record in the sync folder, which brought no
        // text this machine can take, before a save replaced the record.
        UnreadableRecord,
        // Changes that the note file could not take, as the process ends:
        // without asking what becomes of them (the display went away), or
        // before the question of a quit that a signal asked for.
        NotSaved,
        // A symbolic link in the place of the note's record in the sync
        // folder, never followed: what is kept is the path it leads to, and
        // nothing of what is there.
        LinkedRecord,
    };
    // The note file; for UnreadableRecord and LinkedRecord, the record file.
    std::filesystem::path file;
    // Where the text is now: a copy, or (Unreadable) the file itself renamed.
    std::filesystem::path keptIn;
    // Unreadable: why the file did not read as text; UnreadableRecord and
    // LinkedRecord: why the record brought no text, a sentence that names
    // the record file;
    // NotSaved: why the note file could not take the text; empty otherwise.
    std::string why;
    Kind kind = Kind::Unreadable;
};

// Where kept texts are listed until the person was told of them
// (UntoldKeptTexts.h). Each keep below lists its text before the file takes
// its name, so that a process ended right after the keep still leaves it
// listed, and takes it off again when the file did not get that name. Either
// may be empty. Called on the keeping thread. Every copy or move below takes
// a name no file has, and never replaces one: a file that took the name
// meanwhile (another keep, another program) keeps it. `list` answers
// whether it put the text on the list: a copy that holds the name already
// (kept earlier in the same second) may be listed under it, and stays
// listed when this keep passes over the name.
struct KeptTextListing {
    std::function<bool(const KeptNoteText&)> list;
    std::function<void(const KeptNoteText&)> unlist;
};

// Keeps a note file that does not read as text from being replaced unseen.
//
// Call before anything is written over `file`. When it exists but does not
// read as text (bytes that are neither UTF-8 nor UTF-16, or a file that cannot
// be opened), its bytes are kept beside it as
// "<name>.unreadable-<UTC time as 20260102T030405Z>" (mode 0600) and one line
// on standard error says where. Bytes that could be read are copied; a file
// that cannot be opened is renamed to that name instead, which keeps its bytes
// without reading them. A copy with the same bytes made earlier (by an earlier
// load, save or start) counts, so each unreadable content is kept and
// reported once.
//
// Answers true when `file` may be written now: it is missing, it reads as
// text, or its bytes are kept. False when they could not be kept, when the
// path names a folder, pipe or device, or when the file is larger than a note
// may hold (oversizeNote, TextFile.h), none of which is ever written over;
// then `refusal`, when given, gets the reason. `keptNow`, when given, is set
// when this call kept the bytes (a copy made earlier leaves it empty): the
// person is to be told where before anything is written over the file.
bool keepUnreadableNote(const std::filesystem::path& file, std::string* refusal = nullptr,
                        std::optional<KeptNoteText>* keptNow = nullptr, const KeptTextListing& listing = {});
// The same with the result of reading `file` just now.
bool keepUnreadableNote(const std::filesystem::path& file, const TextFileRead& read,
                        std::string* refusal = nullptr, std::optional<KeptNoteText>* keptNow = nullptr,
                        const KeptTextListing& listing = {});

// Keeps the bytes of `source` beside the note `file` before a save replaces
// `record`, the note's record file in the sync folder, which brought no text
// this machine can take (`why`: a sentence that names the record file).
// `source` is `record` itself, or the text the record brought as data (not
// UTF-8 or UTF-16, or larger than a note may be). The bytes are copied a
// slice at a time, never held whole, to "<name>.unreadable-<UTC time>"
// (mode 0600), and one line on standard error says where, as
// keepUnreadableNote does; a copy with the same bytes made earlier counts,
// so each record is kept and told once. A symbolic link at `source` is
// never followed: what it holds, the path it leads to, is kept as its text,
// and nothing of the file there. Answers true when the bytes are kept
// (now or earlier) or there are none (`source` is gone, or is a folder,
// pipe or device); false when they could not be kept.
// `keptNow`, when given, is set when this call kept them (UnreadableRecord;
// LinkedRecord for a link).
bool keepUnreadableRecord(const std::filesystem::path& file, const std::filesystem::path& source,
                          const std::filesystem::path& record, const std::string& why,
                          std::optional<KeptNoteText>* keptNow = nullptr,
                          const KeptTextListing& listing = {});

// Each of the next four keeps a text beside the note as
// "<name>.unsent-<UTC time>" (mode 0600); one line on standard error says
// where, and `keptNow`, when given, is set to what was kept and where. A
// copy with the same bytes beside the note counts, as above: what a save
// under way and a pull both keep of the same typing is kept, and told,
// once (keptNow stays empty).

// Keeps the note's bytes before a pulled text replaces changes that never
// reached the sync folder (UnsentChanges). Answers true when they are kept
// or there is no file; false when the file exists and could not be copied.
bool keepUnsentNote(const std::filesystem::path& file, std::optional<KeptNoteText>* keptNow = nullptr,
                    const KeptTextListing& listing = {});

// The next two keep another machine's words that this machine's changes
// replace, and which may then be in no other place: in the first of
// `folders` that takes them, tried in their order (beside the note when
// none are given; the caller lists the note's own folder first, and places
// that a full note folder does not fill after it). A copy with the same
// bytes in any of `folders` counts.

// Keeps `text`, the record's text that another machine wrote while this
// machine's changes could not reach the sync folder, before those changes
// replace it in the sync folder (ReplacedRecord). Answers whether it is kept.
bool keepReplacedRecordText(const std::filesystem::path& file, const QString& text,
                            const std::vector<std::filesystem::path>& folders = {},
                            std::optional<KeptNoteText>* keptNow = nullptr,
                            const KeptTextListing& listing = {});

// Keeps `text`, another machine's text that was pulled while an edit made
// here was on its way (held back by the rearranging, or saved before the
// editor had the pulled text) and that the edit replaces
// (ReplacedPulledText). Answers whether it is kept.
bool keepReplacedPulledText(const std::filesystem::path& file, const QString& text,
                            const std::vector<std::filesystem::path>& folders = {},
                            std::optional<KeptNoteText>* keptNow = nullptr,
                            const KeptTextListing& listing = {});

// Keeps `text`, changes made here that no save wrote before a pulled text
// took the note file's place, before that text replaces them in the editor
// (UnsentChanges). Answers whether it is kept.
bool keepUnsavedText(const std::filesystem::path& file, const QString& text,
                     std::optional<KeptNoteText>* keptNow = nullptr, const KeptTextListing& listing = {});

// Keeps `text`, changes that the note `file` could not take (`why`), as
// the process ends, or is asked to end, without them (NotSaved): as
// "<name>.unsent-<UTC time>" (mode 0600) in the first of `folders` that
// takes it, tried in their order (the caller lists the note's own folder
// first). One line on standard error says where, or that none took it;
// `keptNow`, when given, is set to what was kept and where. A copy with the
// same bytes in any of `folders`, kept by any of the keeps above or an
// earlier end, counts: nothing is kept or said, and `keptBefore`, when
// given, is set to where that copy is, for the caller to name it. Answers
// whether the text is kept.
bool keepNotSavedText(const std::filesystem::path& file, const QString& text, const std::string& why,
                      const std::vector<std::filesystem::path>& folders,
                      std::optional<KeptNoteText>* keptNow = nullptr, const KeptTextListing& listing = {},
                      std::optional<std::filesystem::path>* keptBefore = nullptr);

}  // namespace scrivloom
