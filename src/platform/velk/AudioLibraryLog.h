#pragma once
// The audio libraries' own messages. alsa-lib and JACK print what they
// meet on stderr ("ALSA lib ... cannot find card '0'", "Cannot connect to
// server socket"), a few dozen lines while PortAudio looks for devices on
// a machine without a sound card, which a user reads as a broken install.
// Routed here, they go to the program's log in the category "zyl.audio" at
// debug level, off unless asked for with QT_LOGGING_RULES="zyl.audio.debug=true";
// the start-up line says how many there were.

#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(AudioLibraryLog)

namespace Velk {

// Sends alsa-lib's error lines and, when libjack is loaded (PortAudio
// brings it), JACK's error and information lines to AudioLibraryLog.
// Called before the first ALSA or PortAudio call; later calls do nothing.
// JACK is reached by symbol look-up, so the program does not link it.
void RouteAudioLibraryMessages();

// How many lines the libraries have sent since the routing began.
int AudioLibraryMessageCount();

// For the start-up line: empty without messages, otherwise how many there
// were and how to see them.
QString AudioLibraryMessageNote();

// The routed handlers, for tests: one alsa-lib error as alsa-lib calls
// its handler, and one JACK line.
void RouteAlsaLine(const char* file, int line, const char* function, int err, const char* text);
void RouteJackLine(const char* text);

} // namespace Velk
