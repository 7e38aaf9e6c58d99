#!/usr/bin/perl
# Typographer: makes straight punctuation typographic. Reads UTF-8 text on
# standard input and writes it to standard output with
#   "---" and " -- " style dashes: "---" as an em dash (&#8212;), "--" as an
#       en dash (&#8211;);
#   "..." as an ellipsis (&#8230;);
#   double quotes as opening (&#8220;) or closing (&#8221;) quotes;
#   single quotes as opening quotes (&#8216;) or as closing quotes and
#       apostrophes (&#8217;).
# The typographic characters are written as these seven numeric entities and
# nothing else; the caller turns them into characters. A quote opens at the
# start of the text, after white space, after an opening bracket or dash, or
# after another opening quote; everywhere else it closes (so "it's" and
# "'90s" after a letter or digit get an apostrophe).
# HTML tags are copied unchanged, so quotes in attributes stay straight.
use strict;
use warnings;

binmode STDIN, ':encoding(UTF-8)';
binmode STDOUT, ':encoding(UTF-8)';

local $/;
my $text = <STDIN>;
$text = '' unless defined $text;

my %typographic = ('---' => "\x{2014}", '--' => "\x{2013}", '...' => "\x{2026}");

sub entity {
    my ($character) = @_;
    return sprintf '&#%d;', ord $character;
}

my $out = '';
my $previous = '';    # the last character of text written, tags aside
for my $piece (split /(<[^<>]*>)/, $text) {
    if ($piece =~ /^<[^<>]*>$/) {
        $out .= $piece;
        next;
    }
    # Quotes are decided on the typographic characters themselves; an entity
    # seen character by character would end in ";" and hide what came before.
    my $converted = '';
    for my $token (split /(---|--|\.\.\.|["'])/, $piece) {
        if ($token eq '"' || $token eq "'") {
            my $opens = $previous eq '' || $previous =~ /[\s(\[{\x{2014}\x{2013}\x{201C}\x{2018}]/;
            $previous = $token eq '"' ? ($opens ? "\x{201C}" : "\x{201D}") : ($opens ? "\x{2018}" : "\x{2019}");
            $converted .= entity($previous);
        } elsif (exists $typographic{$token}) {
            $previous = $typographic{$token};
            $converted .= entity($previous);
        } elsif ($token ne '') {
            $converted .= $token;
            $previous = substr $token, -1;
        }
    }
    $out .= $converted;
}
print $out;
