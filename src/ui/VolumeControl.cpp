#include "ui/VolumeControl.h"

#include "ui/ToolWindow.h"
#include "ui/WindowInterfaces.h"
#include "document/Messages.h"
#include "document/Module1State.h"
#include "mixer/MixerCore.h"
#include "platform/files/Files.h"

#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

namespace Zyl {

namespace {

QString FindOnPath(const QString& program)
{
    return QStandardPaths::findExecutable(program);
}

// The copy this program started last: its process id and program.
qint64 g_startedPid = 0;
QString g_startedProgram;

bool StartDetached(const QString& executable)
{
    qint64 pid = 0;
    if (!QProcess::startDetached(executable, QStringList(), QString(), &pid))
        return false;
    g_startedPid = pid;
    g_startedProgram = executable;
    return true;
}

// Whether the copy started last still runs: its process exists and runs
// the same program (a reused process id runs something else).
bool StartedCopyRuns()
{
    if (g_startedPid <= 0)
        return false;
    // Through the bounded reader as every file: a command line is at most
    // a few pages.
    Files::Bytes cmdline;
    if (!Files::ReadWholeFile(QStringLiteral("/proc/%1/cmdline").arg(g_startedPid), &cmdline, nullptr, 1 << 20))
        return false;
    const QByteArray argv0 =
        QByteArray(reinterpret_cast<const char*>(cmdline.data()), static_cast<qsizetype>(cmdline.size()))
            .split('\0')
            .value(0);
    return !argv0.isEmpty() &&
           QFileInfo(QString::fromLocal8Bit(argv0)).fileName() == QFileInfo(g_startedProgram).fileName();
}

ExecutableFinder g_find = &FindOnPath;
ProgramStarter g_start = &StartDetached;
RunningCheck g_running = &StartedCopyRuns;

} // namespace

QStringList KnownVolumeControlPrograms()
{
    return {
        QStringLiteral("pavucontrol"), QStringLiteral("pavucontrol-qt"),
        QStringLiteral("pwvucontrol"), QStringLiteral("mate-volume-control"),
        QStringLiteral("xfce4-mixer"), QStringLiteral("kmix"),
        QStringLiteral("qasmixer"),    QStringLiteral("gnome-alsamixer"),
    };
}

void SetVolumeControlSeams(ExecutableFinder find, ProgramStarter start, RunningCheck running)
{
    g_find = std::move(find);
    g_start = std::move(start);
    g_running = running ? std::move(running) : RunningCheck([] { return false; });
}

void ResetVolumeControlSeams()
{
    SetVolumeControlSeams(&FindOnPath, &StartDetached, &StartedCopyRuns);
}

bool RaiseVolumeControl()
{
    // Its window is the desktop's to raise; a second copy would only
    // stand beside the first.
    if (g_running())
        return true;
    for (const QString& program : KnownVolumeControlPrograms()) {
        const QString executable = g_find(program);
        if (!executable.isEmpty() && g_start(executable))
            return true;
    }
    ShowNotice(QStringLiteral("No volume control program was found. Install one of: ") +
               KnownVolumeControlPrograms().join(QStringLiteral(", ")) + QStringLiteral("."));
    return false;
}

} // namespace Zyl

namespace Module1 {

int MixerQuestionAnswer = 0;

void OpenMixer()
{
    constexpr int Yes = 6;
    constexpr int No = 7;
    if (MixerQuestionAnswer != Yes && MixerQuestionAnswer != No) {
        const Zyl::MsgAnswer a =
            Zyl::ShowMessage(QStringLiteral("Test the new ZYL Beta Mixer ?"), QStringLiteral("New ZYL Beta Test Mixer"),
                             Zyl::MsgButtons::YesNoCancel);
        if (a == Zyl::MsgAnswer::Yes)
            MixerQuestionAnswer = Yes;
        else if (a == Zyl::MsgAnswer::No)
            MixerQuestionAnswer = No;
        else
            return;
    }
    // The panel is a window of the mixer folder; the registry hands it out
    // by its name.
    auto* mixer = dynamic_cast<Zyl::MixerPanel*>(Zyl::ToolWindows().window(QStringLiteral("Mixer")));
    if (MixerQuestionAnswer == Yes) {
        if (!mixer)
            return;
        mixer->showPanel();
    } else {
        if (mixer)
            mixer->hidePanel();
        ZylMixer::Soundcardused = -1;
        SequentialDelaySet = 0;
        Zyl::RaiseVolumeControl();
    }
}

} // namespace Module1
