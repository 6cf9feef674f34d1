/*
 * Gathers alsa-lib and JACK messages into the zyl.audio category and counts them.
 * RouteAudioLibraryMessages installs the alsa-lib handler and JACK's setters once; both handlers
 * end in logLine, which counts each line before logging it at debug level, and
 * AudioLibraryMessageNote turns the count into the start-up remark.
 */
#include "platform/velk/AudioLibraryLog.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

// With QtInfoMsg as the lowest enabled level, debug lines stay off until logging rules enable
// them.
Q_LOGGING_CATEGORY(AudioLibraryLog, "zyl.audio", QtInfoMsg)

namespace Velk {

namespace {

// Atomic because handlers may run on library threads; relaxed order suffices, as only the count is
// read.
std::atomic<int> g_messages{0};

void logLine(const QString& text)
{
    g_messages.fetch_add(1, std::memory_order_relaxed);
    qCDebug(AudioLibraryLog, "%s", qPrintable(text));
}

// alsa-lib formats its own lines as "ALSA lib file:line:(function) text";
// the log keeps that form, so a line can still be looked up.
void alsaHandler(const char* file, int line, const char* function, int err, const char* fmt, ...)
{
    char text[512];
    va_list args;
    va_start(args, fmt);
    // Longer messages are cut to fit the 512-byte buffer, and a null format gives an empty text.
    std::vsnprintf(text, sizeof text, fmt ? fmt : "", args);
    va_end(args);
    RouteAlsaLine(file, line, function, err, text);
}

void jackHandler(const char* text)
{
    RouteJackLine(text);
}

using JackMessageFunction = void (*)(void (*)(const char*));

void routeJack(const char* setter)
{
    // RTLD_DEFAULT finds the setter only when libjack is already loaded; without it nothing is
    // routed.
    void* symbol = dlsym(RTLD_DEFAULT, setter);
    if (!symbol)
        return;
    reinterpret_cast<JackMessageFunction>(symbol)(&jackHandler);
}

} // namespace

void RouteAlsaLine(const char* file, int line, const char* function, int err, const char* text)
{
    QString s = QStringLiteral("ALSA lib %1:%2:(%3) %4")
                    .arg(QString::fromLocal8Bit(file ? file : "?"), QString::number(line),
                         QString::fromLocal8Bit(function ? function : "?"), QString::fromLocal8Bit(text ? text : ""));
    if (err != 0)
        s += QStringLiteral(": ") + QString::fromLocal8Bit(snd_strerror(err));
    logLine(s);
}

void RouteJackLine(const char* text)
{
    logLine(QStringLiteral("JACK: ") + QString::fromLocal8Bit(text ? text : ""));
}

void RouteAudioLibraryMessages()
{
    // A function-local static runs its initialiser once, so repeated calls install nothing again.
    static const bool routed = [] {
        snd_lib_error_set_handler(&alsaHandler);
        routeJack("jack_set_error_function");
        routeJack("jack_set_info_function");
        return true;
    }();
    (void)routed;
}

int AudioLibraryMessageCount()
{
    return g_messages.load(std::memory_order_relaxed);
}

QString AudioLibraryMessageNote()
{
    const int n = AudioLibraryMessageCount();
    if (n == 0)
        return {};
    // A count of 1 gives "1 line", a count of 3 gives "3 lines".
    return QStringLiteral("the audio libraries wrote %1 %2 while looking for devices; "
                          "QT_LOGGING_RULES=\"zyl.audio.debug=true\" shows them")
        .arg(n)
        .arg(n == 1 ? QStringLiteral("line") : QStringLiteral("lines"));
}

} // namespace Velk
