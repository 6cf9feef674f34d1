/*
 * Opens a desktop volume control program, or the Mixer window, depending on a question asked once.
 * RaiseVolumeControl walks a fixed list of program names and launches the first one that is both
 * found and started. It goes through two replaceable function seams, a finder and a starter, which
 * ResetVolumeControlSeams puts back to the real lookup and launcher. Module1::OpenMixer remembers
 * the Yes/No answer in MixerQuestionAnswer. Yes sets up and shows the Mixer; No hides it, puts
 * play and record back on the default device and launches a volume control program.
 */
#include "mixer/ui/VolumeControl.h"

#include "ui/ToolWindow.h"
#include "document/Messages.h"
#include "document/Module1State.h"
#include "mixer/ui/Mixer.h"

#include <QProcess>
#include <QStandardPaths>

namespace Zyl {

namespace {

// Looks the name up as an executable on the search path; an empty string means it was not found.
QString FindOnPath(const QString& program)
{
    return QStandardPaths::findExecutable(program);
}

// Starts the program with no arguments as a detached process, so it runs on after this one;
// returns whether it started.
bool StartDetached(const QString& executable)
{
    return QProcess::startDetached(executable, QStringList());
}

// The seams RaiseVolumeControl goes through; they start as the real lookup and launcher.
ExecutableFinder g_find = &FindOnPath;
ProgramStarter g_start = &StartDetached;

} // namespace

// The order matters: RaiseVolumeControl tries these front to back and stops at the first that
// starts.
QStringList KnownVolumeControlPrograms()
{
    return {
        QStringLiteral("pavucontrol"),
        QStringLiteral("pavucontrol-qt"),
        QStringLiteral("pwvucontrol"),
        QStringLiteral("mate-volume-control"),
        QStringLiteral("xfce4-mixer"),
        QStringLiteral("kmix"),
        QStringLiteral("qasmixer"),
        QStringLiteral("gnome-alsamixer"),
    };
}

// Replaces both seams together; moved in, so the callers' copies are not kept.
void SetVolumeControlSeams(ExecutableFinder find, ProgramStarter start)
{
    g_find = std::move(find);
    g_start = std::move(start);
}

void ResetVolumeControlSeams()
{
    SetVolumeControlSeams(&FindOnPath, &StartDetached);
}

bool RaiseVolumeControl()
{
    // A program that is found but fails to start does not end the walk; the next name is tried,
    // and the notice comes only when none started.
    for (const QString& program : KnownVolumeControlPrograms()) {
        const QString executable = g_find(program);
        if (!executable.isEmpty() && g_start(executable))
            return true;
    }
    ShowNotice(QStringLiteral("No volume control program was found. Install one of: ")
               + KnownVolumeControlPrograms().join(QStringLiteral(", ")) + QStringLiteral("."));
    return false;
}

} // namespace Zyl

namespace Module1 {

// Holds the codes OpenMixer names Yes and No; any other value, 0 included, means the question is
// still open.
int MixerQuestionAnswer = 0;

void OpenMixer()
{
    constexpr int Yes = 6;
    constexpr int No = 7;
    // A Cancel leaves the answer unset, so the next call asks again.
    if (MixerQuestionAnswer != Yes && MixerQuestionAnswer != No) {
        const Zyl::MsgAnswer a = Zyl::ShowMessage(QStringLiteral("Test the new ZYL Beta Mixer ?"),
                                                  QStringLiteral("New ZYL Beta Test Mixer"),
                                                  Zyl::MsgButtons::YesNoCancel);
        if (a == Zyl::MsgAnswer::Yes)
            MixerQuestionAnswer = Yes;
        else if (a == Zyl::MsgAnswer::No)
            MixerQuestionAnswer = No;
        else
            return;
    }
    Mixer* mixer = Zyl::ToolWindows().get<Mixer>();
    if (MixerQuestionAnswer == Yes) {
        // With Yes but no Mixer window registered, nothing happens and the answer stays Yes.
        if (!mixer)
            return;
        // SetUp lists the devices before the window is shown; UpdateMixer then fills every widget
        // from the card.
        mixer->SetUp();
        mixer->show();
        mixer->raise();
        mixer->UpdateMixer();
    } else {
        if (mixer)
            mixer->ResetMixer();
        // Soundcardused is the wave device every play and record preparation uses; -1 selects the
        // default device.
        Mixer::Soundcardused = -1;
        SequentialDelaySet = 0;
        Zyl::RaiseVolumeControl();
    }
}

} // namespace Module1
