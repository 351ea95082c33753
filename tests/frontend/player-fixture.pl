#!/usr/bin/env perl
# player-fixture.pl: writes a player data file with one player whose genre rates are given,
# for looking at the personal data screen with chosen figures.
#
#   player-fixture.pl OUT.DAT NAME RATE1 ... RATE8
#
# Each genre is answered 10 times, RATE (0-100, a multiple of 10) % of them right; one game,
# its score the right answers; the time totals 5 s an answer.  NAME is ASCII, at most 16 bytes.
use strict;
use warnings;

die "usage: player-fixture.pl OUT.DAT NAME RATE1 ... RATE8\n" unless @ARGV == 10;
my ($out, $name, @rates) = @ARGV;
die "player-fixture.pl: NAME must be at most 16 ASCII bytes\n" if length($name) > 16 || $name =~ /[^\x20-\x7E]/;
for (@rates) { die "player-fixture.pl: rate $_ is not 0-100 in tens\n" unless /^\d+$/ && $_ <= 100 && $_ % 10 == 0 }
my @correct = map { $_ / 10 } @rates;
my $right = 0;
$right += $_ for @correct;
my $empty_name = "\0" . (" " x 15);
my $record = pack("A16 s< l< l< l<8 l<8 l< l<", $name, 1, $right, $right, (10) x 8, @correct,
                  50 * $right, 50 * (80 - $right));
my $data = $record . ("\0" x (128 - length $record));
$data .= $empty_name . ("\0" x 112) for 2 .. 40;
open(my $fh, '>:raw', $out) or die "player-fixture.pl: $out: $!\n";
print $fh $data;
close($fh) or die "player-fixture.pl: $out: $!\n";
