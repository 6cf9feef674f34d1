# What may run a program outside the file layer, for both passes of
# scripts/check-files: each the source, the function it may call and why.
# Nothing else may: a program run is a shell away from writing any file.
(
  { in => qr{^src/ui/VolumeControl\.cpp$}, name => 'QProcess::startDetached',
    why => "the desktop's own volume control, started by its name and left running" },
);
