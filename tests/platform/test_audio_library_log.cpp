// The audio libraries' own messages reach the program's log, never stderr.

#include "platform/velk/AudioLibraryLog.h"
#include "platform/velk/Backend.h"

#include <QStringList>

#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <unistd.h>

using namespace Velk;

namespace {

// Filled only by keepAudioLog while run is active; run clears it first, so each test sees just the
// lines its own work logged.
QStringList g_logged;

// It passes nothing on to the handler it replaced, so Qt's own printing cannot be what puts text
// on stderr during run.
void keepAudioLog(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    // The category pointer can be null, so it is checked before the compare; lines of any other
    // category are dropped.
    if (context.category && QLatin1String(context.category) == QLatin1String("zyl.audio"))
        g_logged << text;
}

// Runs `work` with the log caught and stderr sent to a file; returns what
// reached stderr.
QString run(const std::function<void()>& work, bool debugShown = true)
{
    g_logged.clear();
    // The debug switch on the audio category decides whether routed lines reach the handler at
    // all; HiddenUnlessAskedFor turns it off to show that lines are still counted while hidden.
    QLoggingCategory::setFilterRules(debugShown ? QStringLiteral("zyl.audio.debug=true")
                                                : QStringLiteral("zyl.audio.debug=false"));
    // The previous handler is kept so it can be put back once the work is done.
    const QtMessageHandler before = qInstallMessageHandler(&keepAudioLog);
    // Flushed before the redirect so that output already buffered for the real stderr is not
    // caught in the file.
    std::fflush(stderr);
    FILE* caught = std::tmpfile();
    // dup keeps the real stderr; dup2 then points descriptor 2 at the temporary file, which also
    // catches C libraries that write to the descriptor directly.
    const int saved = dup(STDERR_FILENO);
    dup2(fileno(caught), STDERR_FILENO);
    work();
    // Flushed while still redirected, so buffered writes made by the work land in the file and not
    // on the restored stderr.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    qInstallMessageHandler(before);
    QLoggingCategory::setFilterRules(QString());
    QByteArray text;
    // The file was just written, so it is read back from its start in 4096-byte chunks until fread
    // returns 0.
    std::rewind(caught);
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, caught)) > 0;)
        text.append(buf, static_cast<qsizetype>(n));
    std::fclose(caught);
    // An empty file gives an empty QString, which is what the tests compare against.
    return QString::fromLocal8Bit(text);
}

void openMissingPcm()
{
    snd_pcm_t* pcm = nullptr;
    // Opening a PCM name that does not exist makes ALSA report an error; non-blocking so the open
    // cannot wait, and closed only if it somehow succeeds.
    if (snd_pcm_open(&pcm, "zyl_no_such_pcm", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) == 0)
        snd_pcm_close(pcm);
}

} // namespace

TEST(AudioLibraryLog, AlsaErrorsGoToTheLogAndAreCounted)
{
    // Each test routes for itself instead of relying on an earlier test to have done it.
    RouteAudioLibraryMessages();
    const int before = AudioLibraryMessageCount();
    const QString err = run(&openMissingPcm);
    EXPECT_EQ(err, QString());
    ASSERT_FALSE(g_logged.isEmpty());
    EXPECT_TRUE(g_logged.join('\n').contains(QLatin1String("zyl_no_such_pcm"))) << g_logged.join('\n').toStdString();
    EXPECT_TRUE(g_logged.first().startsWith(QLatin1String("ALSA lib ")));
    // The count grows by exactly the number of lines logged: each routed line is counted once.
    EXPECT_EQ(AudioLibraryMessageCount() - before, g_logged.size());
    EXPECT_TRUE(AudioLibraryMessageNote().contains(QString::number(AudioLibraryMessageCount())));
}

TEST(AudioLibraryLog, HiddenUnlessAskedFor)
{
    RouteAudioLibraryMessages();
    const int before = AudioLibraryMessageCount();
    EXPECT_EQ(run(&openMissingPcm, false), QString());
    EXPECT_TRUE(g_logged.isEmpty());
    // With debug hidden nothing is logged, yet the count still grows.
    EXPECT_GT(AudioLibraryMessageCount(), before);
}

TEST(AudioLibraryLog, LinesKeepTheLibrariesOwnForm)
{
    run([] {
        RouteAlsaLine("pcm.c", 2666, "snd_pcm_open_noupdate", 0, "Unknown PCM front");
        // A nonzero error code adds its strerror text after a colon (-2 gives the text for error
        // 2); 0 adds nothing.
        RouteAlsaLine("conf.c", 5180, "_snd_config_evaluate", -2, "function failed");
        RouteJackLine("Cannot connect to server socket");
    });
    const QStringList expected = {
        QStringLiteral("ALSA lib pcm.c:2666:(snd_pcm_open_noupdate) Unknown PCM front"),
        QStringLiteral("ALSA lib conf.c:5180:(_snd_config_evaluate) function failed: No such file or directory"),
        QStringLiteral("JACK: Cannot connect to server socket"),
    };
    EXPECT_EQ(g_logged, expected);
}

// PortAudio brings libjack; a client that finds no server is refused with
// lines of JACK's own, which must not reach stderr either.
TEST(AudioLibraryLog, JackLinesGoToTheLog)
{
    using Open = void* (*)(const char*, int, int*, ...);
    using Close = int (*)(void*);
    // Looked up among libraries already loaded, so the test needs no link to libjack and skips
    // when it is absent.
    auto open = reinterpret_cast<Open>(dlsym(RTLD_DEFAULT, "jack_client_open"));
    auto closeClient = reinterpret_cast<Close>(dlsym(RTLD_DEFAULT, "jack_client_close"));
    if (!open || !closeClient)
        GTEST_SKIP() << "libjack is not loaded";
    RouteAudioLibraryMessages();
    void* client = nullptr;
    const int noStartServer = 0x01;
    const QString err = run([&] {
        int status = 0;
        client = open("zyl_test", noStartServer, &status);
    });
    // A running server accepts the client without any refusal lines, so there is nothing to check.
    if (client) {
        closeClient(client);
        GTEST_SKIP() << "a JACK server is running";
    }
    EXPECT_EQ(err, QString());
    ASSERT_FALSE(g_logged.isEmpty());
    EXPECT_TRUE(g_logged.first().startsWith(QLatin1String("JACK: ")));
}

// The whole device search of a start without ZYL_AUDIO: whatever card the
// machine has or lacks, nothing of it lands on stderr.
TEST(AudioLibraryLog, PortAudioStartWritesNothingToStderr)
{
    std::unique_ptr<Backend> card;
    Status status = Status::ok();
    // The backend is made, searched and destroyed inside run, so lines from its teardown are
    // caught too.
    const QString err = run([&] {
        card = MakePortAudioBackend(status);
        if (card)
            (void)card->devices();
        card.reset();
    });
    EXPECT_EQ(err, QString());
}
