#pragma once
// The sound-card mixer panel "ZYL Automatic Mixer": a row of device
// options, then four framed groups (Rec Master, Rec SoundCard, Play
// Master, Play SoundCard) of labelled vertical sliders, check boxes and
// source options built from the controls the device walk saved, and the
// Help, Default Mixer and Tools buttons. Each slider reads out its level
// under it and in its tool tip. Choosing a device keeps the window's size
// and its buttons where they are, growing them only for a larger panel.
// The logic is MixerCore's; this class makes the widgets, passes their
// changes on and shows the refresh.
//
// A close by the user only hides it; the shutdown closes it for good and
// then gives the card its saved states back.

#include "acquisition/AudioModule.h"
#include "mixer/MixerCore.h"
#include "ui/ToolWindow.h"
#include "ui/WindowInterfaces.h"

#include <QPointer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QSlider;

class Mixer : public ToolWindow, public AudioModule::AudioClientWindow, public Zyl::MixerPanel {
    Q_OBJECT
public:
    explicit Mixer(QWidget* parent = nullptr);
    ~Mixer() override;

    // The wave device index every play and record preparation uses;
    // -1 is the default device.
    static inline std::int32_t& Soundcardused = ZylMixer::Soundcardused;

    // Which mixer back end a new window uses (tests install a fake);
    // nullptr restores the one that goes with the audio library's.
    using BackendFactory = std::function<std::unique_ptr<ZylMixer::MixerBackend>()>;
    static void SetBackendFactory(BackendFactory factory);

    void onLoad() override;
    void onUnload() override;
    bool hidesInsteadOfClosing() const override { return true; }

    // Lists the mixer devices (once).
    void SetUp();
    // Refreshes every widget from the device (on the mixer's change
    // notifications, routed by AudioModule); writes nothing.
    virtual void UpdateMixer();
    void runAudioHandler(AudioModule::AudioHandler handler) override
    {
        if (handler == AudioModule::AudioHandler::UpdateMixer)
            UpdateMixer();
    }
    // Hides the window.
    void ResetMixer() { hide(); }

    void showPanel() override
    {
        // SetUp may report through message boxes, whose loops let events
        // through.
        const QPointer<Mixer> self(this);
        SetUp();
        if (!self)
            return;
        show();
        raise();
        UpdateMixer();
    }
    void hidePanel() override { ResetMixer(); }
    QStringList silencingControls() const override { return m_silencing; }

    // Gives the card back its saved states and opens device `index`.
    void MixerSelect_Click(int index);
    // The operating system's volume control instead, the default device.
    void DefaultMixer_Click();
    void Help_Click();
    // The sample-rate and buffer dialog, modal.
    void BufferSettingAccess_Click();

    // For tests and the program: the core, nullptr before SetUp.
    ZylMixer::MixerCore* core() const { return m_core.get(); }
    ZylMixer::MixerBackend* backend() const { return m_backend.get(); }

    // The widgets of one group, element i standing for record i of its
    // table (see ControlGroup).
    struct GroupWidgets {
        QGroupBox* frame = nullptr;
        std::vector<QLabel*> labels;
        std::vector<QSlider*> sliders;
        std::vector<QLabel*> levels; // slider i's level, "?" until the card was read
        std::vector<QCheckBox*> checks;
        std::vector<QRadioButton*> options;
    };
    const GroupWidgets& groupWidgets(ZylMixer::Group g) const { return m_groups[static_cast<std::size_t>(g)]; }
    const std::vector<QRadioButton*>& deviceOptions() const { return m_deviceOptions; }
    // Says what choosing a card did while it keeps the card silent
    // (StartStateNoteText); hidden otherwise.
    QLabel* startStateNote() const { return m_startStateNote; }

private:
    void buildDeviceOptions();
    void widenLastDeviceOption();
    void buildPanel();
    void placeButtons(int topTwips);
    void showRefresh(ZylMixer::Group g, const ZylMixer::GroupRefresh& r);

    std::unique_ptr<ZylMixer::MixerBackend> m_backend;
    std::unique_ptr<ZylMixer::MixerCore> m_core;
    std::vector<QRadioButton*> m_deviceOptions;
    std::array<GroupWidgets, ZylMixer::GroupCount> m_groups;
    QWidget* m_help = nullptr;
    QWidget* m_defaultMixer = nullptr;
    QWidget* m_tools = nullptr;
    QLabel* m_startStateNote = nullptr;
    QStringList m_silencing;
};
