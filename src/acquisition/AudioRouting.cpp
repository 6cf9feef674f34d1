/*
 * Implements the routing table as pure functions of the client, the message, the selectors and a
 * copy of the flags. RouteMessage decides for each message which busy flag clears, whether the
 * recording is fetched and released, and which handler runs. The anonymous-namespace helpers hold
 * the per-client rows. The handler choice always sees the flags after that message's clearing.
 * AbandonRun applies the same clearing rows for halves that never completed, and HandlerName maps
 * each handler to its member name.
 */
#include "acquisition/AudioRouting.h"

namespace AudioModule {

const char* HandlerName(AudioHandler handler)
{
    switch (handler) {
    case AudioHandler::None:
        return "None";
    case AudioHandler::MainWindowsPlayRecProc:
        return "MainWindowsPlayRecProc";
    case AudioHandler::MainLevelCheckProc:
        return "MainLevelCheckProc";
    case AudioHandler::CDLevelCheck:
        return "CDLevelCheck";
    case AudioHandler::CDProcessing:
        return "CDProcessing";
    case AudioHandler::OneShotWinProc:
        return "OneShotWinProc";
    case AudioHandler::CDSequentialOneShot:
        return "CDSequentialOneShot";
    case AudioHandler::SPLWindowProc:
        return "SPLWindowProc";
    case AudioHandler::CDSPLLevelProcessing:
        return "CDSPLLevelProcessing";
    case AudioHandler::CalculatePSD:
        return "CalculatePSD";
    case AudioHandler::CDCalibrationStartTest:
        return "CDCalibrationStartTest";
    case AudioHandler::CDCalibrationLevelTest:
        return "CDCalibrationLevelTest";
    case AudioHandler::ProcessNoise:
        return "ProcessNoise";
    case AudioHandler::ProcessDistortionData:
        return "ProcessDistortionData";
    case AudioHandler::ProcessRecIn:
        return "ProcessRecIn";
    case AudioHandler::UpdateMixer:
        return "UpdateMixer";
    }
    // Reached only for a value outside the enumerators, since the switch lists every one.
    return "";
}

namespace {

// Which busy flag a client's completion clears. The overlay measurement
// sets neither and clears neither; the mixer never plays or records.
bool ClearsPlayBusy(AudioClient c)
{
    return c != AudioClient::OverlayUpdate && c != AudioClient::Mixer;
}

bool ClearsRecordBusy(AudioClient c)
{
    // The tone generator only plays: its playback clears PlayBusy, but it never clears RecordBusy.
    return c != AudioClient::OverlayUpdate && c != AudioClient::Mixer && c != AudioClient::ToneGenerator;
}

bool FetchesRecording(AudioClient c)
{
    // The distortion window fetches for itself later, and the tone generator and mixer have no
    // recording to fetch.
    return c != AudioClient::DistForm && c != AudioClient::ToneGenerator && c != AudioClient::Mixer;
}

void ResetHandshake(AudioFlags& f)
{
    f.SequentialPlayDone = 0;
    f.SequentialRecordDone = 0;
}

// The handshake of a full-duplex sequential take: the handler runs after
// the second of the two messages, whichever it is. The done flags are
// reset before the handler runs, so a take it starts begins afresh.
AudioHandler CompleteHalf(bool playHalf, AudioFlags& f)
{
    // Example: playback ends first, so RecordDone is 0, PlayDone becomes 1 and nothing runs; the
    // recording then finds PlayDone 1, sets RecordDone, resets both flags and returns
    // OneShotWinProc.
    const bool otherDone = (playHalf ? f.SequentialRecordDone : f.SequentialPlayDone) == 1;
    (playHalf ? f.SequentialPlayDone : f.SequentialRecordDone) = 1;
    if (!otherDone)
        return AudioHandler::None;
    ResetHandshake(f);
    return AudioHandler::OneShotWinProc;
}

AudioHandler PlayHandler(AudioClient client, const AudioSelectors& s, AudioFlags& f)
{
    switch (client) {
    case AudioClient::SeqForm:
        return CompleteHalf(true, f);
    case AudioClient::DistForm:
        // PlayBusy has already been cleared by this message, so in the measurement pass the
        // handler runs on whichever of the two completions comes later.
        if (s.TestType == 2 && f.RecordBusy == 0 && f.PlayBusy == 0)
            return AudioHandler::ProcessDistortionData;
        return AudioHandler::None;
    default:
        return AudioHandler::None;
    }
}

AudioHandler RecordHandler(AudioClient client, const AudioSelectors& s, AudioFlags& f)
{
    switch (client) {
    case AudioClient::RecPlayfrm:
        // Chosen once: a handler that starts another kind of run must not
        // have this recording handed to a second handler.
        switch (s.PendingAudioAction) {
        case MeasurementAction:
            return AudioHandler::MainWindowsPlayRecProc;
        case LevelCheckAction:
            return AudioHandler::MainLevelCheckProc;
        case CDLevelCheckAction:
            return AudioHandler::CDLevelCheck;
        case CDMeasurementAction:
            return AudioHandler::CDProcessing;
        default:
            return AudioHandler::None;
        }
    case AudioClient::SeqForm:
        // In a record-only take the recording alone completes it, so the handshake is not used.
        if (s.SequentialFullDuplex == 1)
            return CompleteHalf(false, f);
        return AudioHandler::CDSequentialOneShot;
    case AudioClient::SLPCalibrationForm:
        return s.FromCD == 1 ? AudioHandler::CDSPLLevelProcessing : AudioHandler::SPLWindowProc;
    case AudioClient::PSDForm:
        return AudioHandler::CalculatePSD;
    case AudioClient::CDCalibrationForm:
        if (s.CDTestType == 2)
            return AudioHandler::CDCalibrationStartTest;
        if (s.CDTestType == 1)
            return AudioHandler::CDCalibrationLevelTest;
        return AudioHandler::None;
    case AudioClient::DistForm:
        if (s.TestType == 1)
            return AudioHandler::ProcessNoise;
        if (s.TestType == 2 && f.RecordBusy == 0 && f.PlayBusy == 0)
            return AudioHandler::ProcessDistortionData;
        return AudioHandler::None;
    // The overlay clears no busy flag, but its recording is still fetched and handed to
    // ProcessRecIn.
    case AudioClient::OverlayUpdate:
        return AudioHandler::ProcessRecIn;
    case AudioClient::ToneGenerator:
    case AudioClient::Mixer:
        return AudioHandler::None;
    }
    return AudioHandler::None;
}

} // namespace

RouteDecision RouteMessage(AudioClient client, int message, const AudioSelectors& selectors, AudioFlags flags,
                           bool windowExists)
{
    RouteDecision d;
    d.flags = flags;
    switch (message) {
    case MM_WOM_DONE:
        d.cleanPlayOut = true;
        // PlayBusy is cleared before PlayHandler runs, so the handler's test sees the flags as
        // they are after this message.
        if (ClearsPlayBusy(client))
            d.flags.PlayBusy = 0;
        if (windowExists)
            d.call = PlayHandler(client, selectors, d.flags);
        break;
    case MM_WIM_DATA:
        d.fetch = FetchesRecording(client);
        // The distortion window fetches later itself; nobody will once it
        // has closed.
        d.cleanRecIn = client != AudioClient::DistForm || !windowExists;
        if (ClearsRecordBusy(client))
            d.flags.RecordBusy = 0;
        // RecordHandler gets the flags with RecordBusy already cleared, which the distortion
        // window's both-idle test relies on.
        if (windowExists)
            d.call = RecordHandler(client, selectors, d.flags);
        break;
    case MM_MIXM_LINE_CHANGE:
    case MM_MIXM_CONTROL_CHANGE:
        // Mixer changes touch no flag and release nothing.
        if (client == AudioClient::Mixer && windowExists)
            d.call = AudioHandler::UpdateMixer;
        break;
    default:
        break;
    }
    // A closed sequential window keeps no half-done flag for its next take; while the window
    // exists, CompleteHalf resets the flags instead.
    if (client == AudioClient::SeqForm && !windowExists && (message == MM_WOM_DONE || message == MM_WIM_DATA))
        ResetHandshake(d.flags);
    return d;
}

AudioFlags AbandonRun(AudioClient client, bool playMissing, bool recordMissing, AudioFlags flags)
{
    if (playMissing && ClearsPlayBusy(client))
        flags.PlayBusy = 0;
    if (recordMissing && ClearsRecordBusy(client))
        flags.RecordBusy = 0;
    // Reset for every client, because a stopped run can never complete its take.
    ResetHandshake(flags);
    return flags;
}

} // namespace AudioModule
