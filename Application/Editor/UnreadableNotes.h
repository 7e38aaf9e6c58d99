#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "Application/Editor/TextFile.h"

namespace scrivloom {

// The bytes of a note file that did not read as text, kept aside.
struct KeptUnreadableNote {
    std::filesystem::path file;
    // Where its bytes are now: a copy, or the file itself renamed.
    std::filesystem::path keptIn;
    // Why it did not read as text.
    std::string why;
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
                        std::optional<KeptUnreadableNote>* keptNow = nullptr);
// The same with the result of reading `file` just now.
bool keepUnreadableNote(const std::filesystem::path& file, const TextFileRead& read,
                        std::string* refusal = nullptr, std::optional<KeptUnreadableNote>* keptNow = nullptr);

// Keeps the note's bytes beside it as "<name>.unsent-<UTC time>" (mode 0600)
// before a pulled text replaces changes that never reached the sync folder;
// one line on standard error says where. Answers true when they are kept or
// there is no file; false when the file exists and could not be copied.
bool keepUnsentNote(const std::filesystem::path& file);

// Keeps `text`, the record's text that another machine wrote while this
// machine's changes could not reach the sync folder, beside the note as
// "<name>.unsent-<UTC time>" (mode 0600) before those changes replace it in
// the sync folder; one line on standard error says where. Answers whether it
// is kept.
bool keepReplacedRecordText(const std::filesystem::path& file, const QString& text);

// Keeps `text`, another machine's text that was pulled while the note was
// held (its paragraphs being rearranged) and that the edit which ended the
// hold replaces, beside the note as "<name>.unsent-<UTC time>" (mode 0600);
// one line on standard error says where. Answers whether it is kept.
bool keepReplacedPulledText(const std::filesystem::path& file, const QString& text);

}  // namespace scrivloom
