#pragma once
// The hand-over of a new measurement into a new measurement window: the
// window is created, named, given the rate, the lengths and the impulse
// pair left in the hand-over globals (document/HandOver.h), and has the
// views of its kind computed before it is shown.
//
// Plain core over the graph-window interface: the measurement windows
// live in the application, which installs NewMeasurementWindows; the
// acquisition only sees MeasurementGraphWindow. A hand-over that fails
// removes the window it made, so no hidden, half-filled window stays in
// MeasurementWindows to ask its save question at shutdown.
//
// User-interface thread only.

#include "acquisition/Extraction.h"

#include <QString>

#include <cstdint>
#include <functional>

class MeasurementGraphWindow;

namespace Acquisition {

// How new measurement windows are made; installed by the application.
struct MeasurementWindowFactory {
    // A new hidden window, already in MeasurementWindows under the next
    // window number (MeasurementWindowCount raised by one, the window's
    // Index). May throw std::bad_alloc; never returns nullptr.
    std::function<MeasurementGraphWindow*()> create;
    // The window's title (its Caption).
    std::function<void(MeasurementGraphWindow*, const QString&)> setCaption;
    // Makes it visible (Visible := True).
    std::function<void(MeasurementGraphWindow*)> show;
    // Closes a window the hand-over gave up, without the save question,
    // and takes it out of MeasurementWindows and ActiveMeasurementWindow.
    std::function<void(MeasurementGraphWindow*)> discard;

    bool installed() const { return create && setCaption && show && discard; }
};
inline MeasurementWindowFactory NewMeasurementWindows;

struct HandOverOutcome {
    MeasurementGraphWindow* window = nullptr; // nullptr after a failure
    // After a failure: the numbered message of the step that failed, or
    // empty where the variant has no message of its own there (its caller
    // reports it).
    QString failureMessage;
    // A second message after it (the test-CD stages), or empty.
    QString secondMessage;

    bool ok() const { return window != nullptr; }
};

// Creates the window for the measurement in the hand-over globals and
// makes the calls of its kind in their order.
// Full range: Index, FileName, SetSampleFrequency, SetDownSampleFactor,
// SetMLSLength and SetImpulseLength (M), LoadFromBuffers, Caption,
// FormFileName, SetSampleFrequency and SetDownSampleFactor again, the
// impulse, phase, cumulative-decay, energy-time, fractional-octave,
// linear and low-frequency recalculations and the impulse once more (so
// the impulse view is shown), FixFormInfo, Visible, LoadGraphics,
// SetNewForm, and for the short variant SetSequentialTrue.
// Low frequency: Index, SetUpGraphics, FileName, LoadFromBuffers,
// Caption, FormFileName, SetLowConfiguration, SetSampleFrequency,
// SetDownSampleFactor, SetMLSLength and SetImpulseLength (M),
// SetPhasegate(100), SetLogGate(100), the impulse, phase, energy-time,
// fractional-octave and low-frequency recalculations, FixFormInfo,
// Visible, LoadGraphics, SetNewForm.
// `name` is the window's file name and caption (NewMeasurementName).
// Failures: any exception from a step, or no factory installed. Messages:
// long full range "Error 1291"; short full range "Error 2487"
// (LoadFromBuffers), "Error 2489" (Caption to the fractional octave),
// "Error 2490" (linear), "Error 2491" (from the low-frequency view on),
// none before LoadFromBuffers; low frequency none.
HandOverOutcome HandOverToNewWindow(Variant variant, const QString& name, std::int32_t sampleRate);

// The test-CD measurement (the third kind): Index, FileName,
// SetSampleFrequency(44100), SetDownSampleFactor(1), SetMLSLength and
// SetImpulseLength (32768), LoadFromBuffers, Caption, FormFileName,
// SetSampleFrequency and SetDownSampleFactor again, FixFormInfo,
// SetSequentialTrue, then the impulse, phase, cumulative-decay,
// energy-time, fractional-octave, linear and low-frequency recalculations,
// the impulse once more, LoadGraphics, SetNewForm and last Visible. The
// window is at 44100 Hz whatever the card ran at. Messages by stage: "error
// 1029" up to SetSequentialTrue; then "error 174", "error 1745", "error
// 175", "error 176", "error 177" (impulse, phase, decay, energy-time,
// fractional octave) and "error 1757" for the rest, each followed by "The
// signal may not have been recorded".
HandOverOutcome HandOverTestCdToNewWindow(const QString& name);

} // namespace Acquisition
