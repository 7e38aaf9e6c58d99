#pragma once

#include <QString>
#include <string>
#include <vector>

namespace scrivloom {

// The user's rules that turn text patterns in the note into links, kept in
// "CustomLinks.txt" in the application's folder as pairs of lines: a regular
// expression (ICU syntax, matched case-insensitively) and a link template in
// which "{{n}}" stands for capture group n ("{{0}}": the whole match).
//
// Main thread only: loaded at launch, read at every highlighting refresh.
class CustomLinks {
public:
    CustomLinks() = delete;

    // One rule.
    struct Linker {
        QString patternToHighlight;
        QString URLTemplate;
        bool operator==(const Linker&) const = default;
    };

    // Refills customLinkRules from the rules file and writes the file back.
    // A missing file, or one that does not read as text, gives no rules and is
    // left alone. Otherwise the file is written back (atomically, UTF-8) on
    // every load, as parse() rewrites it; a failed write leaves the file as it
    // was and the rules loaded.
    static void load();

    // "CustomLinks.txt" in the application's folder; a missing file is created
    // empty (mode 0600; a failure is ignored).
    static std::string fileURL();

    // What load makes of a rules file's text.
    struct Parsed {
        std::vector<Linker> rules;
        // The file as it is written back: every line that is not blank,
        // ended by a line feed, with " REGEX IS INVALID!" put once after
        // each pattern that does not compile.
        QString rewritten;
    };
    // A byte-order mark at the start is dropped. Lines are split at every
    // newline character (so CR LF gives an empty line between, which is
    // skipped) and taken untrimmed; blank lines are dropped; the others pair
    // up as pattern and template. A pattern that does not compile takes the
    // next line with it and forms no rule; a pattern left without a template
    // forms none either.
    static Parsed parse(const QString& text);
};

// The rules of the last load, in file order; empty before the first.
extern std::vector<CustomLinks::Linker> customLinkRules;

}  // namespace scrivloom
