# The names of the window classes, for the lifetime rules: Qt's widget
# classes (read from the QtWidgets headers) and every class of the tree
# that derives from one, however far down (a class whose bases name a
# widget, also as a template's argument: Zyl::PlacedWindow<QDialog>).
# Run from the tree; its value is the list of names without namespaces.
use strict;
use warnings;
use File::Basename qw(dirname);

my %bases;
my $read = sub {
  my ($file) = @_;
  open(my $in, '<', $file) or return;
  my $text = do { local $/; <$in> };
  close($in);
  $text =~ s{//[^\n]*}{}g;
  while ($text =~ /\b(?:class|struct)\s+(?:[A-Z_]+_EXPORT\s+)?(\w+)(?:\s+final)?\s*:(?!:)\s*([^{;]*)\{/g) {
    my ($name, $list) = ($1, $2);
    push @{ $bases{$name} }, grep { !/^(?:public|protected|private|virtual)$/ } ($list =~ /\w+/g);
  }
};
my ($widgets_dir) = grep { -d } ('/usr/include/x86_64-linux-gnu/qt6/QtWidgets', glob('/usr/include/*/qt6/QtWidgets'),
                                 '/usr/include/qt6/QtWidgets');
$read->($_) for $widgets_dir ? glob("$widgets_dir/*.h") : ();
open(my $list, '-|', dirname(dirname(__FILE__)) . '/program-sources', '.') or die "widgets.pl: program-sources: $!\n";
chomp(my @files = <$list>);
close($list);
$read->($_) for @files;

my %widget = (QWidget => 1);
for (my $more = 1; $more;) {
  $more = 0;
  for my $name (keys %bases) {
    next if $widget{$name} || !grep { $widget{$_} } @{ $bases{$name} };
    $widget{$name} = $more = 1;
  }
}
sort keys %widget;
