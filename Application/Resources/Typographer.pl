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

my $out = '';
my $previous = '';    # the last character of text written, tags aside
for my $piece (split /(<[^<>]*>)/, $text) {
    if ($piece =~ /^<[^<>]*>$/) {
        $out .= $piece;
        next;
    }
    $piece =~ s/---/&#8212;/g;
    $piece =~ s/--/&#8211;/g;
    $piece =~ s/\.\.\./&#8230;/g;
    my $converted = '';
    for my $char (split //, $piece) {
        if ($char eq '"' || $char eq "'") {
            my $opens = $previous eq '' || $previous =~ /[\s(\[{\x{2014}\x{2013};]/ || $previous =~ /[\x{201C}\x{2018}]/;
            # The entities of dashes end in ";": a quote right after one opens.
            if ($char eq '"') {
                $converted .= $opens ? '&#8220;' : '&#8221;';
                $previous = $opens ? "\x{201C}" : "\x{201D}";
            } else {
                $converted .= $opens ? '&#8216;' : '&#8217;';
                $previous = $opens ? "\x{2018}" : "\x{2019}";
            }
            next;
        }
        $converted .= $char;
        $previous = $char;
    }
    $out .= $converted;
}
print $out;
