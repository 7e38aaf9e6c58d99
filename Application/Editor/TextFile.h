#pragma once

#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "Application/Editor/NoteSize.h"

namespace scrivloom {

// Reading and writing whole text files: the note, the custom link rules and
// the files handed over from outside.

// Why the file at `path` cannot be a note: it is a regular file whose text
// would take more than `largest` bytes as a note (NoteSize.h), because the
// file itself is larger ("<path> is 300 MB, more than the 100 MB a note may
// hold") or because it is UTF-16 text that grows past it as UTF-8 ("<path> is
// 70 MB of UTF-16, 105 MB as UTF-8, more than the 100 MB a note may
// hold"); nothing for any other file, or none. A UTF-16 file is measured a
// slice at a time, never held whole.
std::optional<std::string> oversizeNote(const std::filesystem::path& path,
                                        std::uint64_t largest = kLargestNote);

// The text that `bytes` hold: UTF-16 when they start with a UTF-16 byte-order
// mark, else UTF-8 (a UTF-8 byte-order mark stays part of the text, so the
// bytes come back unchanged when written again). Nothing for bytes that are
// neither — a guess would change them at the next write — and nothing for
// UTF-32 with its byte-order mark, whose little-endian form begins as
// UTF-16's does and would read as UTF-16 full of NUL characters.
std::optional<QString> decodedText(QByteArrayView bytes);

struct TextFileRead {
    // The file's text; nothing when it is missing or does not read as text.
    std::optional<QString> text;
    // The raw bytes, when the file could be read at all.
    std::optional<QByteArray> bytes;
    // Why there is no text ("" when there is).
    std::string failure;
    // The file was left unread, or its text dropped, because it would take
    // more than the reader takes as a note (`failure` then says, as
    // oversizeNote() does, how large it is and what the reader takes).
    bool tooLarge = false;
};

// Reads the whole regular file at `path`. Folders, pipes and devices are not
// read (a pipe could block for ever) and count as unreadable.
TextFileRead readTextFile(const std::filesystem::path& path);

// Reads a file handed over from outside (opened, sent by another program,
// dropped, on the clipboard) as readTextFile() does, but leaves one larger
// than `largest` bytes unread, and drops the text of a UTF-16 one that would
// take more than that as a note (`tooLarge`, `failure` as oversizeNote()
// says it, path included): no note is that large, and reading it would hold
// the application and its memory for as long as the file goes on.
TextFileRead readOutsideTextFile(const std::filesystem::path& path, std::uint64_t largest = kLargestNote);

// Reads only the text of the file at `path`, decoded as readTextFile() decodes
// it, without keeping its bytes: UTF-8 is decoded a slice at a time straight
// into the text, so a note of many megabytes never has its bytes and its text
// in memory together. `bytes` stays empty; a caller that needs the bytes of an
// unreadable file reads them with readTextFile(). A file whose text would
// take more than `largest` bytes as a note is left unread, or its text
// dropped, as readOutsideTextFile() does: what is not refused here fits in a
// note file.
TextFileRead readTextOnly(const std::filesystem::path& path, std::uint64_t largest = kLargestNote);

// What tells one version of a file from another without reading it: which
// file it is, its size, and when its contents and its entry last changed.
// Any write, replacement or rename by another program changes it.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;

    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at `path` (the file a symbolic link points to);
// nothing when there is none.
std::optional<FileStamp> fileStamp(const std::filesystem::path& path);

// Replaces the file at `path` with `text` in UTF-8, atomically (a reader sees
// the old text or the new, never a part), mode 0600; through a symbolic link
// the file it points to is replaced and keeps its mode, and the user's link
// stays. Answers the reason of a failure, or nothing. When it succeeded and
// `written` is given, it gets the stamp of the file this call wrote, or
// nothing when another file took its place at once.
std::optional<std::string> writeTextFileAtomically(const std::filesystem::path& path, const QString& text,
                                                   std::optional<FileStamp>* written = nullptr);

}  // namespace scrivloom
