#!/usr/bin/perl
# TitleCase: writes UTF-8 text from standard input to standard output in
# title case, one line at a time, following this manual of style:
#   1. Every word starts with a capital letter, the rest of the word as it was,
#      except the small words below.
#   2. Small words are written in lower case: a, an, and, as, at, but, by, en,
#      for, if, in, nor, of, on, or, per, the, to, v, v., via, vs, vs.
#   3. A small word is capitalised all the same when it is the first or the
#      last word of the line, or follows a colon, a full stop, a question or
#      exclamation mark, or an opening quote or bracket.
#   4. A word that already has a capital letter after its first letter
#      (iPhone, McDonald, NASA) or a full stop inside it (example.com, e.g.)
#      is left exactly as it is.
#   5. Each part of a hyphenated word follows rules 1 to 4 on its own, the
#      first part being capitalised like a whole word (Step-by-Step,
#      Out-of-Town).
# White space and line ends are kept as they are; a line ends at LF, VT, FF,
# CR, CR LF, NEL, U+2028 or U+2029.
use strict;
use warnings;

binmode STDIN, ':encoding(UTF-8)';
binmode STDOUT, ':encoding(UTF-8)';

my %small = map { $_ => 1 }
    qw(a an and as at but by en for if in nor of on or per the to v v. via vs vs.);

sub leave_alone {
    my ($word) = @_;
    return $word =~ /^.\S*\p{Lu}/ || $word =~ /\w\.\w/;
}

sub capitalised {
    my ($word) = @_;
    return $word =~ s/^(\W*)(\w)/$1\u$2/r;
}

sub cased_part {
    my ($part, $force) = @_;
    return $part if leave_alone($part);
    my ($bare) = $part =~ /^\W*(.*?)\W*$/;
    return lc $part if !$force && $small{lc $bare};
    return capitalised($part);
}

sub title_case_line {
    my ($line) = @_;
    my @tokens = split /(\s+)/, $line;
    my @word_indices = grep { $tokens[$_] =~ /\S/ } 0 .. $#tokens;
    return $line unless @word_indices;
    my $last = $word_indices[-1];
    my $force_next = 1;
    for my $i (@word_indices) {
        my $word = $tokens[$i];
        my $force = $force_next || $i == $last || $word =~ /^[\x{201C}\x{2018}"'(\[]/;
        my @parts = split /(-)/, $word;
        my $part_index = 0;
        for my $p (0 .. $#parts) {
            next if $parts[$p] eq '-';
            $parts[$p] = cased_part($parts[$p], $part_index == 0 ? $force : 0);
            $part_index++;
        }
        $tokens[$i] = join '', @parts;
        $force_next = $word =~ /[:.?!]["'\x{201D}\x{2019})\]]*$/ ? 1 : 0;
    }
    return join '', @tokens;
}

local $/;
my $text = <STDIN>;
$text = '' unless defined $text;

# Lines end at any of the Unicode line ends, a CR LF pair being one end; the
# ends sit at the odd places of the list and are written back as they were.
my @pieces = split /(\r\n|[\n\x{0B}\x{0C}\r\x{85}\x{2028}\x{2029}])/, $text, -1;
for my $i (0 .. $#pieces) {
    print $i % 2 ? $pieces[$i] : title_case_line($pieces[$i]);
}
