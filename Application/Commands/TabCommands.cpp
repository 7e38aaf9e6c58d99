#include "Application/Commands/TabCommands.h"

namespace scrivloom {

namespace {

// The system's expand and unexpand count bytes, so any line with non-ASCII
// text before a tab or a run of spaces came out misaligned. These programs
// walk extended grapheme clusters (`\X`) instead, one column each; a line is
// ended by "\n" alone, so a carriage return counts as a column as it does for
// those tools.
const QString kPerl = QStringLiteral("/usr/bin/perl");

// Each tab becomes the spaces up to the next stop; a backspace steps back.
const char* const kTabsToSpacesProgram = R"perl(
while (my $line = <STDIN>) {
    my $newline = $line =~ s/\n\z//;
    my $column = 0;
    for my $character ($line =~ /\X/g) {
        if ($character eq "\t") {
            my $width = 4 - $column % 4;
            print ' ' x $width;
            $column += $width;
            next;
        }
        $column += $character eq "\b" ? ($column > 0 ? -1 : 0) : 1;
        print $character;
    }
    print "\n" if $newline;
}
)perl";

// Spaces wait until it is known whether they reach a stop. A run of blanks
// that reaches a stop, or a tab, becomes one tab and swallows the waiting
// spaces. A single space that reached a stop right after a non-blank stays a
// space when nothing but that space ends there, and becomes a tab of its own
// when more blanks follow it.
const char* const kSpacesToTabsProgram = R"perl(
while (my $line = <STDIN>) {
    my $newline = $line =~ s/\n\z//;
    my ($column, $spaces, $loneAtStop, $afterBlank) = (0, '', 0, 0);
    for my $character ($line =~ /\X/g) {
        if ($character eq ' ' || $character eq "\t") {
            my $stop = $column + 4 - $column % 4;
            $column = $character eq "\t" ? $stop : $column + 1;
            if ($column == $stop && ($character eq "\t" || $afterBlank)) {
                print "\t" x ($loneAtStop ? 2 : 1);
                ($spaces, $loneAtStop) = ('', 0);
            } else {
                $loneAtStop = 1 if $column == $stop;
                $spaces .= ' ';
            }
            $afterBlank = 1;
            next;
        }
        substr($spaces, 0, 1) = "\t" if $loneAtStop && length($spaces) > 1;
        print $spaces, $character;
        ($spaces, $loneAtStop, $afterBlank) = ('', 0, 0);
        $column += $character eq "\b" ? ($column > 0 ? -1 : 0) : 1;
    }
    substr($spaces, 0, 1) = "\t" if $loneAtStop && length($spaces) > 1;
    print $spaces;
    print "\n" if $newline;
}
)perl";

// "-CSD" makes standard input and output UTF-8, so the program sees characters.
QStringList perlArguments(const char* program) {
    return QStringList{QStringLiteral("-CSD"), QStringLiteral("-e"), QString::fromUtf8(program)};
}

}  // namespace

QString ZTabsToSpaces::name() const {
    return QStringLiteral("Tabs to Spaces");
}

void ZTabsToSpaces::run(Completion completion) {
    runTool(kPerl, perlArguments(kTabsToSpacesProgram), unchangedToolOutput, std::move(completion));
}

QString ZSpacesToTabs::name() const {
    return QStringLiteral("Spaces to Tabs");
}

void ZSpacesToTabs::run(Completion completion) {
    runTool(kPerl, perlArguments(kSpacesToTabsProgram), unchangedToolOutput, std::move(completion));
}

}  // namespace scrivloom
