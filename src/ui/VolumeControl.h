#pragma once
// Raising the desktop's volume control in place of the built-in mixer
// panel, and the question that chooses between them.
//
// The volume control is the first program of a fixed list of known mixer
// applications found on the PATH, started directly (no shell, so nothing
// in a name is interpreted); when none is found the user is told so.

#include <QString>
#include <QStringList>

#include <functional>

namespace Zyl {

// The known mixer programs, in order of preference.
QStringList KnownVolumeControlPrograms();

// How a program is looked up and started; tests replace them.
using ExecutableFinder = std::function<QString(const QString& program)>; // "" when absent
using ProgramStarter = std::function<bool(const QString& executable)>;
// Whether the copy started earlier still runs; without one given, none runs.
using RunningCheck = std::function<bool()>;
void SetVolumeControlSeams(ExecutableFinder find, ProgramStarter start, RunningCheck running = {});
void ResetVolumeControlSeams();

// Starts the first known program found, unless the copy it started
// earlier still runs (then nothing is started and the result is true). False (after the message "No
// volume control program was found. ...") when none is found or it
// cannot be started.
bool RaiseVolumeControl();

} // namespace Zyl

namespace Module1 {

// The answer remembered for this run: 6 Yes, 7 No, 0 not asked yet (or
// cancelled, which asks again next time).
extern int MixerQuestionAnswer;

// "Test the new ZYL Beta Mixer ?": Yes shows the mixer panel, No raises
// the volume control and selects the default device.
void OpenMixer();

} // namespace Module1
