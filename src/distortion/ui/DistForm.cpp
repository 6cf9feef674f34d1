/*
 * Runs the distortion measurement window: it builds a multitone or two-tone stimulus from its
 * controls, plays and records it through the audio engine, and turns the recorded spectra into
 * intermodulation, harmonic and total distortion figures. Edits only set TwoToneChanged or
 * MultiToneChanged and blank results; Start rebuilds the stimulus into PlayChannelB when the
 * selected type's flag is set, then copies it to PlayChannelA so both channels carry the same
 * samples. A run sets TestType 1 for the optional noise-only recording and 2 for the
 * play-and-record pass; audioSelectors reports TestType, and the audio callbacks arrive in
 * runAudioHandler, where ProcessNoise chains into the measurement pass and ProcessDistortionData
 * ends it with AnalyzeDistortion. m_powers holds the last band powers, which the result boxes,
 * unit switches and the export all read.
 */
#include "distortion/ui/DistForm.h"

#include "distortion/Products.h"
#include "document/BinaryIO.h"
#include "document/ContextIDs.h"
#include "document/Messages.h"
#include "document/Module1Services.h"
#include "document/Module1State.h"
#include "document/Numbers.h"
#include "mixer/MixerCore.h"
#include "platform/velk/Velk.h"
#include "ui/Dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>

namespace {

// Help topic passed to ContextIDs::ShowHelpContext by the Help button.
constexpr int kHelpContext = 1110;

// Turns the std::string results of the number-text and product-check helpers into Qt text.
QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

// Every number field of the window, editable or read-only, comes from here, so all share the
// 90-pixel width cap.
QLineEdit* numberBox(const QString& name, const QString& text, QWidget* parent)
{
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(name);
    e->setMaximumWidth(90);
    return e;
}

QLabel* label(const QString& name, const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

// What the number boxes accept. A box's refusal is the window's own
// message where it has one, with the box's rule below it.
const QString kNonNumeric = QStringLiteral("Error: Input value is non numeric");

// The tones and the product band: 2 to 20000 Hz.
Module1::NumberBox toneBox(const QString& name)
{
    // Only the tone boxes carry a rule text, with the box name spliced in, so "Tone 1" reads "Tone
    // 1 must be between 2 Hz and 20000 Hz".
    return {.name = name,
            .min = 2.0,
            .max = 20000.0,
            .unit = QStringLiteral("Hz"),
            .rule = name + QStringLiteral(" must be between 2 Hz and 20000 Hz"),
            .nonNumericText = kNonNumeric};
}

// Unlike toneBox, an out-of-range band end reports the shared ProductBandRangeMessage, the same
// wording CheckListSettings uses, instead of a per-box rule.
Module1::NumberBox productBandBox(const QString& name)
{
    return {.name = name,
            .min = 2.0,
            .max = 20000.0,
            .unit = QStringLiteral("Hz"),
            .nonNumericText = kNonNumeric,
            .outOfRangeText = QString::fromLatin1(Distortion::ProductBandRangeMessage)};
}

// The level becomes the amplitude 10^(L/10), and the stimulus is scaled
// to the card's range as a whole, so what counts is the difference: 40 dB
// is a factor 10^4 here, which leaves the weaker tone a few 16-bit steps.
// Each level keeps within +-20 dB (two-tone tests use ratios of a few dB).
Module1::NumberBox levelBox(const QString& name)
{
    return {.name = name, .min = -20.0, .max = 20.0, .unit = QStringLiteral("dB"), .nonNumericText = kNonNumeric};
}

// A whole number 1 .. 9 (Distortion::CheckListSettings): 2.5 is refused,
// not rounded to 2 unseen.
Module1::NumberBox orderBox()
{
    return {.name = QStringLiteral("Order"),
            .min = 1.0,
            .max = 9.0,
            .whole = true,
            .rule = QStringLiteral("Order must be between 1 and 9"),
            .nonNumericText = kNonNumeric};
}

} // namespace

// Only the widgets are made here; hooking into the audio engine and sizing the buffers wait for
// onLoad.
DistForm::DistForm(QWidget* parent) : ToolWindow(parent)
{
    setWindowTitle(QStringLiteral("ZYL5.xxx Multitone Distortion Measurement"));
    buildLayout();
}

// Drops any busy state the window still holds, for instance when it is destroyed during a run.
DistForm::~DistForm()
{
    setBusyPointer(false);
}

// Lays the groups out in a four-row grid and wires the signals last; Analyze and Export start
// disabled because no spectrum or band power exists yet.
void DistForm::buildLayout()
{
    auto* grid = new QGridLayout(this);

    auto* type = new QGroupBox(QStringLiteral("Type"), this);
    auto* typeLayout = new QVBoxLayout(type);
    m_multi = new QRadioButton(QStringLiteral("Multi Tone"), type);
    m_multi->setObjectName(QStringLiteral("MultiToneType"));
    m_twin = new QRadioButton(QStringLiteral("Two Tone"), type);
    m_twin->setObjectName(QStringLiteral("TwinToneType"));
    // Multitone is the starting type, matching the multitone that InitializeMeasurement builds.
    m_multi->setChecked(true);
    typeLayout->addWidget(m_multi);
    typeLayout->addWidget(m_twin);

    m_frame4 = new QGroupBox(QStringLiteral("Two Tone Properties"), this);
    m_frame4->setObjectName(QStringLiteral("Frame4"));
    auto* two = new QGridLayout(m_frame4);
    // The default pair 20 and 31 Hz passes the two-tone spacing test at the default order 2
    // (smallest spacing 2 Hz, above the 0.4 Hz limit), so a first two-tone Start builds without a
    // conflict.
    m_tone1 = numberBox(QStringLiteral("Tone1"), QStringLiteral("20"), m_frame4);
    m_tone2 = numberBox(QStringLiteral("Tone2"), QStringLiteral("31"), m_frame4);
    m_level1 = numberBox(QStringLiteral("Level1"), QStringLiteral("0"), m_frame4);
    m_level2 = numberBox(QStringLiteral("Level2"), QStringLiteral("0"), m_frame4);
    // EnableToneTypeControls greys these as one list; the layout below picks them by index, so the
    // order here matters.
    m_twoToneLabels = {label(QStringLiteral("Label8"), QStringLiteral("Tone 1"), m_frame4),
                       label(QStringLiteral("Label9"), QStringLiteral("Hz"), m_frame4),
                       label(QStringLiteral("Label10"), QStringLiteral("Tone 2"), m_frame4),
                       label(QStringLiteral("Label11"), QStringLiteral("Hz"), m_frame4),
                       label(QStringLiteral("Label12"), QStringLiteral("Level 1 (dB)"), m_frame4),
                       label(QStringLiteral("Label13"), QStringLiteral("Level 2 (dB)"), m_frame4)};
    two->addWidget(m_twoToneLabels[0], 0, 0);
    two->addWidget(m_tone1, 0, 1);
    two->addWidget(m_twoToneLabels[1], 0, 2);
    two->addWidget(m_twoToneLabels[4], 0, 3);
    two->addWidget(m_level1, 0, 4);
    two->addWidget(m_twoToneLabels[2], 1, 0);
    two->addWidget(m_tone2, 1, 1);
    two->addWidget(m_twoToneLabels[3], 1, 2);
    two->addWidget(m_twoToneLabels[5], 1, 3);
    two->addWidget(m_level2, 1, 4);

    m_frame5 = new QGroupBox(QStringLiteral("Multi Tone Properties"), this);
    m_frame5->setObjectName(QStringLiteral("Frame5"));
    auto* multi = new QGridLayout(m_frame5);
    auto slider = [this](const QString& name) {
        auto* s = new QSlider(Qt::Horizontal, m_frame5);
        s->setObjectName(name);
        // A slider position is an index into Distortion::MultiToneFrequencies, 0 (20 Hz) to 15
        // (20674.94 Hz).
        s->setRange(0, 15);
        s->setPageStep(1);
        s->setTickPosition(QSlider::TicksBelow);
        s->setMinimumWidth(200);
        return s;
    };
    m_sliderFmin = slider(QStringLiteral("SliderFmin"));
    m_sliderFmax = slider(QStringLiteral("SliderFmax"));
    // This happens before the valueChanged connections below, so no sliderChanged fires;
    // InitializeMeasurement sets the indices and frequency texts.
    m_sliderFmax->setValue(15);
    m_fminText = numberBox(QStringLiteral("FminText"), QString(), m_frame5);
    m_fmaxText = numberBox(QStringLiteral("FmaxText"), QString(), m_frame5);
    // These only show the frequency of the slider position; the sliders are the input.
    m_fminText->setReadOnly(true);
    m_fmaxText->setReadOnly(true);
    m_multiToneLabels = {
        label(QStringLiteral("Label15"), QStringLiteral("Lowest tone"), m_frame5),
        label(QStringLiteral("Label16"), QStringLiteral("Hz"), m_frame5),
        label(QStringLiteral("Label17"), QStringLiteral("Highest tone"), m_frame5),
        label(QStringLiteral("Label18"), QStringLiteral("Hz"), m_frame5),
        label(QStringLiteral("Label19"), QStringLiteral("B-weighted tones, 2/3 octave apart"), m_frame5)};
    multi->addWidget(m_multiToneLabels[0], 0, 0);
    multi->addWidget(m_sliderFmin, 0, 1);
    multi->addWidget(m_fminText, 0, 2);
    multi->addWidget(m_multiToneLabels[1], 0, 3);
    multi->addWidget(m_multiToneLabels[2], 1, 0);
    multi->addWidget(m_sliderFmax, 1, 1);
    multi->addWidget(m_fmaxText, 1, 2);
    multi->addWidget(m_multiToneLabels[3], 1, 3);
    multi->addWidget(m_multiToneLabels[4], 2, 0, 1, 4);

    auto* params = new QGroupBox(QStringLiteral("Result Parameters"), this);
    auto* p = new QGridLayout(params);
    m_fmin = numberBox(QStringLiteral("Fmin"), QStringLiteral("20"), params);
    m_fmax = numberBox(QStringLiteral("Fmax"), QStringLiteral("20000"), params);
    m_order = numberBox(QStringLiteral("Order"), QStringLiteral("2"), params);
    auto* label14 = label(QStringLiteral("Label14"), QStringLiteral("Order of Prod."), params);
    // The order label joins the two-tone list so it is greyed together with the order box; the F
    // min and F max labels stay enabled in both modes.
    m_twoToneLabels.append(label14);
    m_analyze = new QPushButton(QStringLiteral("Analyze"), params);
    m_analyze->setObjectName(QStringLiteral("AnalyzeBut"));
    // Enabled only by ProcessDistortionData once a recording has become a spectrum.
    m_analyze->setEnabled(false);
    p->addWidget(new QLabel(QStringLiteral("F min (Hz)"), params), 0, 0);
    p->addWidget(m_fmin, 0, 1);
    p->addWidget(new QLabel(QStringLiteral("F max (Hz)"), params), 1, 0);
    p->addWidget(m_fmax, 1, 1);
    p->addWidget(label14, 2, 0);
    p->addWidget(m_order, 2, 1);
    p->addWidget(m_analyze, 3, 0, 1, 2);

    auto* results = new QGroupBox(QStringLiteral("Results"), this);
    auto* r = new QGridLayout(results);
    auto resultBox = [results](const QString& name) {
        auto* e = numberBox(name, QString(), results);
        e->setReadOnly(true);
        return e;
    };
    m_imd = resultBox(QStringLiteral("IMD"));
    m_hd = resultBox(QStringLiteral("HD"));
    m_total = resultBox(QStringLiteral("Total"));
    m_imdUnits = label(QStringLiteral("IMDUnits"), QStringLiteral("dB IMD"), results);
    m_hdUnits = label(QStringLiteral("HDUnits"), QStringLiteral(" dB HD"), results);
    m_totUnits = label(QStringLiteral("TotUnits"), QStringLiteral("dB Total"), results);
    m_percent = new QRadioButton(QStringLiteral("%"), results);
    m_percent->setObjectName(QStringLiteral("Percent"));
    m_db = new QRadioButton(QStringLiteral("dB"), results);
    m_db->setObjectName(QStringLiteral("dB"));
    m_db->setChecked(true);
    m_export = new QPushButton(QStringLiteral("Export"), results);
    m_export->setObjectName(QStringLiteral("Export"));
    m_export->setEnabled(false);
    m_export->setToolTip(QStringLiteral("Write the level of every product to a text file (after a run without NR "
                                        "that recorded the tones)"));
    r->addWidget(m_imd, 0, 0);
    r->addWidget(m_imdUnits, 0, 1);
    r->addWidget(m_percent, 0, 2);
    r->addWidget(m_hd, 1, 0);
    r->addWidget(m_hdUnits, 1, 1);
    r->addWidget(m_db, 1, 2);
    r->addWidget(m_total, 2, 0);
    r->addWidget(m_totUnits, 2, 1);
    r->addWidget(m_export, 2, 2);

    m_start = new QPushButton(QStringLiteral("Start Test"), this);
    m_start->setObjectName(QStringLiteral("Start"));
    auto* help = new QPushButton(QStringLiteral("Help"), this);
    help->setObjectName(QStringLiteral("Help"));
    help->setAutoDefault(false);
    m_nr = new QCheckBox(QStringLiteral("NR"), this);
    m_nr->setObjectName(QStringLiteral("NR"));
    m_nr->setToolTip(QStringLiteral("Noise reduction: record the background noise first and take it off the "
                                    "products (the export then stays off)"));
    m_spl = numberBox(QStringLiteral("SPLLevel"), QStringLiteral("??"), this);
    auto* controls = new QHBoxLayout;
    controls->addWidget(m_start);
    controls->addWidget(m_nr);
    controls->addStretch();
    controls->addWidget(new QLabel(QStringLiteral("User Input SPL"), this));
    controls->addWidget(m_spl);
    controls->addWidget(help);

    grid->addWidget(type, 0, 0);
    grid->addWidget(m_frame4, 0, 1);
    grid->addWidget(m_frame5, 1, 0, 1, 2);
    grid->addWidget(params, 2, 0);
    grid->addWidget(results, 2, 1);
    grid->addLayout(controls, 3, 0, 1, 2);

    // Switching type marks the chosen type's stimulus stale, blanks its results and rebuilds at
    // once, so PlayChannelA and PlayChannelB hold the type now selected.
    connect(m_multi, &QRadioButton::clicked, this, [this] {
        MarkMultiToneChanged();
        LoadTestTone();
        m_analyze->setEnabled(false);
        m_export->setEnabled(false);
        EnableToneTypeControls();
    });
    // A two-tone rebuild may show a refusal or conflict message right on the click; TwoToneChanged
    // then stays 1 and Start tries again.
    connect(m_twin, &QRadioButton::clicked, this, [this] {
        MarkTwoToneChanged();
        LoadTestTone();
        EnableToneTypeControls();
    });
    // Each keystroke only raises the flag; nothing is built until Start or a type switch.
    for (QLineEdit* e : {m_tone1, m_tone2, m_level1, m_level2})
        connect(e, &QLineEdit::textChanged, this, [this] { MarkTwoToneChanged(); });
    connect(m_sliderFmin, &QSlider::valueChanged, this, [this](int v) { sliderChanged(true, v); });
    connect(m_sliderFmax, &QSlider::valueChanged, this, [this](int v) { sliderChanged(false, v); });
    connect(m_start, &QPushButton::clicked, this, [this] { Start_Click(); });
    connect(m_analyze, &QPushButton::clicked, this, [this] { AnalyzeBut_Click(); });
    connect(m_export, &QPushButton::clicked, this, [this] { Export_Click(); });
    // A unit switch reformats m_powers without analysing again.
    connect(m_percent, &QRadioButton::clicked, this, [this] { ShowDistortionResults(); });
    connect(m_db, &QRadioButton::clicked, this, [this] { ShowDistortionResults(); });
    connect(help, &QPushButton::clicked, this, [] { ContextIDs::ShowHelpContext(kHelpContext); });
}

// --- lifecycle -----------------------------------------------------------------------

void DistForm::onLoad()
{
    // Hooks into the audio engine first, then sizes the buffers and builds the default multitone.
    AudioModule::Hook(AudioModule::AudioClient::DistForm, this);
    InitializeMeasurement();
}

void DistForm::onUnload()
{
    // A close during the noise pass: nothing will clear the PlayBusy that
    // Start set for it (the measurement pass's completions would have), so
    // it is cleared here. The engine cleans up the device either way.
    if (m_running && TestType == 1 && AudioModule::CurrentRunClient() == AudioModule::AudioClient::DistForm)
        Module1::PlayBusy = 0;
    // Clearing m_running lets Start run again when the window is reopened.
    m_running = false;
    setBusyPointer(false);
    AudioModule::Unhook(AudioModule::AudioClient::DistForm, this);
}

void DistForm::InitializeMeasurement()
{
    setBusyPointer(true);
    // The stimulus and both recordings hold StimulusSamples (StimulusBound + 1) entries and the
    // noise buffers NoiseSamples + 1; later fetches pass these sizes through size().
    PlayChannelA.assign(Distortion::StimulusSamples, 0);
    PlayChannelB.assign(Distortion::StimulusSamples, 0);
    ReferenceRecording.assign(Distortion::StimulusSamples, 0.0f);
    MicRecording.assign(Distortion::StimulusSamples, 0.0f);
    NoiseReference.assign(Distortion::NoiseSamples + 1, 0.0f);
    NoiseMic.assign(Distortion::NoiseSamples + 1, 0.0f);
    FminIndex = 0;
    FmaxIndex = 15;
    {
        // Blocked so setting the positions does not run sliderChanged and mark the freshly built
        // multitone as changed.
        const QSignalBlocker a(m_sliderFmin), b(m_sliderFmax);
        m_sliderFmin->setValue(0);
        m_sliderFmax->setValue(15);
    }
    m_fminText->setText(qs(Zyl::NumberText(Distortion::MultiToneFrequencies[0])));
    m_fmaxText->setText(qs(Zyl::NumberText(Distortion::MultiToneFrequencies[15])));
    PrepareMultiTone();
    // Both channels play the same stimulus.
    PlayChannelA = PlayChannelB;
    // TwoToneChanged is 0 although no two-tone stimulus exists; selecting Two Tone marks it
    // changed and rebuilds, so it is never played unbuilt.
    TwoToneChanged = 0;
    MultiToneChanged = 0;
    EnableToneTypeControls();
    setBusyPointer(false);
}

// --- stimulus ------------------------------------------------------------------------

void DistForm::PrepareMultiTone()
{
    // The slice is inclusive: indices 0 and 15 give all 16 tones, 3 and 5 give 82.26, 125.7 and
    // 193.8 Hz. With FminIndex above FmaxIndex there are no tones and the synthesis yields
    // silence; Start refuses that case and the equal one.
    ExcitationFrequencies.clear();
    IMDFrequencies.clear();
    HDFrequencies.clear();
    if (FminIndex <= FmaxIndex)
        ExcitationFrequencies.assign(Distortion::MultiToneFrequencies.begin() + FminIndex,
                                     Distortion::MultiToneFrequencies.begin() + FmaxIndex + 1);
    // Recorded so RefreshTestTone can tell when the sample rate has changed since this build.
    m_builtRate = Module1::SampleFrequency;
    // ReferenceRecording serves as the synthesis work buffer; the zeroing after it keeps the float
    // sum out of the recording and spectrum that buffer holds later.
    Distortion::SynthesizeMultiTone(ExcitationFrequencies, m_builtRate, ReferenceRecording, PlayChannelB);
    std::fill(ReferenceRecording.begin(), ReferenceRecording.end(), 0.0f);
    std::fill(MicRecording.begin(), MicRecording.end(), 0.0f);
}

std::optional<DistForm::TwoToneInputs> DistForm::readTwoTone()
{
    // Both tones are looked at, so a pair of wrong tones is told at once.
    const std::optional<float> tone1 = Module1::ParseNumericInput(m_tone1->text(), toneBox(QStringLiteral("Tone 1")));
    const std::optional<float> tone2 = Module1::ParseNumericInput(m_tone2->text(), toneBox(QStringLiteral("Tone 2")));
    if (!tone1 || !tone2)
        return std::nullopt;
    // Levels are read only once both tones pass, and level 2 only once level 1 does, so a refusal
    // shows at most one level message.
    const std::optional<float> level1 =
        Module1::ParseNumericInput(m_level1->text(), levelBox(QStringLiteral("Level 1")));
    if (!level1)
        return std::nullopt;
    const std::optional<float> level2 =
        Module1::ParseNumericInput(m_level2->text(), levelBox(QStringLiteral("Level 2")));
    if (!level2)
        return std::nullopt;
    return TwoToneInputs{*tone1, *tone2, *level1, *level2};
}

std::optional<DistForm::ListInputs> DistForm::readListSettings()
{
    const std::optional<float> fmin =
        Module1::ParseNumericInput(m_fmin->text(), productBandBox(QStringLiteral("F min")));
    if (!fmin)
        return std::nullopt;
    const std::optional<float> fmax =
        Module1::ParseNumericInput(m_fmax->text(), productBandBox(QStringLiteral("F max")));
    if (!fmax)
        return std::nullopt;
    const std::optional<float> order = Module1::ParseNumericInput(m_order->text(), orderBox());
    if (!order)
        return std::nullopt;
    ListInputs in;
    in.settings.fminHz = *fmin;
    in.settings.fmaxHz = *fmax;
    // The rounded order sizes the product lists; the unrounded value is kept for PrepareTwoTone,
    // which derives the highest harmonic from it.
    in.settings.order = Zyl::RoundHalfEven(*order);
    in.orderValue = *order;
    // The order is checked before it sizes a product list (a huge one would
    // sort millions of products on the interface thread). The band's ends
    // passed their boxes, so what is left to fail is the order's range and
    // F min above F max; one message, the first.
    const std::vector<std::string> failed = Distortion::CheckListSettings(in.settings);
    if (!failed.empty()) {
        Zyl::ShowNotice(qs(failed.front()));
        return std::nullopt;
    }
    return in;
}

DistForm::TwoToneOutcome DistForm::PrepareTwoTone()
{
    // Every box is read before the lists are cleared, so a refusal leaves the earlier excitation
    // and product lists in place.
    const std::optional<TwoToneInputs> in = readTwoTone();
    if (!in)
        return TwoToneOutcome::Refused;
    const std::optional<ListInputs> list = readListSettings();
    if (!list)
        return TwoToneOutcome::Refused;

    ExcitationFrequencies.clear();
    IMDFrequencies.clear();
    HDFrequencies.clear();
    // The highest harmonic: the typed order plus 1, rounded (2.5 gives
    // order 2 and harmonic 4).
    const Distortion::ListSettings& s = list->settings;
    const std::int32_t highest = Zyl::RoundHalfEven(static_cast<double>(list->orderValue) + 1.0);
    // The tones count as entries here: 1000 and 2000 Hz at order 1 give spacing 0, since their
    // difference lands on tone 1, and are a conflict.
    MinProductSpacing = Distortion::CheckTwoToneExcitationAndDistortionComponents(in->tone1, in->tone2, highest,
                                                                                  s.order, s.fminHz, s.fmaxHz);
    // Set even on a conflict, so the lists always name the tones last asked for.
    ExcitationFrequencies = {in->tone1, in->tone2};
    if (MinProductSpacing < Distortion::ConflictSpacingHz) {
        // The flag stays raised so the next Start tests the tones again rather than playing an old
        // stimulus.
        TwoToneChanged = 1;
        return TwoToneOutcome::Conflict;
    }
    m_builtRate = Module1::SampleFrequency;
    // MicRecording serves as the work buffer, which SynthesizeTwoTone leaves all zero, so no stale
    // recording remains in it.
    Distortion::SynthesizeTwoTone(in->tone1, in->tone2, in->level1, in->level2, m_builtRate, MicRecording,
                                  PlayChannelB);
    return TwoToneOutcome::Built;
}

// Returns true only when a stimulus was built; RefreshTestTone turns false into its result 1,
// which stops Start.
bool DistForm::twoToneRebuild()
{
    switch (PrepareTwoTone()) {
    case TwoToneOutcome::Built:
        TwoToneChanged = 0;
        return true;
    case TwoToneOutcome::Conflict:
        Zyl::ShowNotice(QStringLiteral(
            "Error: These frequency values will not work at the specified Order of Products. Lower the Order of "
            "Products or change the value of Tone 1 OR Tone 2 slightly"));
        TwoToneChanged = 1;
        // On a conflict the stimulus is silenced, so whatever PlayChannelB held before is not
        // played by mistake.
        std::fill(PlayChannelB.begin(), PlayChannelB.end(), std::int16_t{0});
        return false;
    case TwoToneOutcome::Refused:
        // Its own message was shown; the next Start tries again.
        TwoToneChanged = 1;
        return false;
    }
    return false;
}

// Rebuilds the selected type regardless of its flag; the two-tone outcome is ignored here because
// twoToneRebuild has already set the flag and shown any message.
void DistForm::LoadTestTone()
{
    setBusyPointer(true);
    if (m_multi->isChecked()) {
        PrepareMultiTone();
        MultiToneChanged = 0;
    } else {
        twoToneRebuild();
    }
    PlayChannelA = PlayChannelB;
    setBusyPointer(false);
}

int DistForm::RefreshTestTone()
{
    // The window loads at start-up, so its stimulus may be of another rate.
    if (m_builtRate != Module1::SampleFrequency)
        (m_multi->isChecked() ? MultiToneChanged : TwoToneChanged) = 1;
    int result = 0;
    // The busy state is put back as it was, so a caller that set it keeps it and one that did not
    // finds it cleared.
    const bool wasBusy = m_busyPointer.isSet();
    setBusyPointer(true);
    // Only the selected type is rebuilt, and only when its flag is raised; a multitone build
    // cannot fail, so only the two-tone path can give 1.
    if (m_twin->isChecked() && TwoToneChanged == 1) {
        if (!twoToneRebuild())
            result = 1;
    } else if (m_multi->isChecked() && MultiToneChanged == 1) {
        PrepareMultiTone();
        MultiToneChanged = 0;
    }
    PlayChannelA = PlayChannelB;
    setBusyPointer(wasBusy);
    return result;
}

// --- change tracking -------------------------------------------------------------------

void DistForm::MarkTwoToneChanged()
{
    // A change to the type not shown only raises its flag; the visible results belong to the
    // selected type and stay.
    TwoToneChanged = 1;
    if (m_twin->isChecked()) {
        m_imd->clear();
        m_hd->clear();
        m_analyze->setEnabled(false);
        m_export->setEnabled(false);
    }
}

void DistForm::MarkMultiToneChanged()
{
    MultiToneChanged = 1;
    if (m_multi->isChecked()) {
        m_imd->clear();
        m_hd->clear();
        m_analyze->setEnabled(false);
        m_export->setEnabled(false);
    }
}

// Positions are clamped to 0 .. 15 before indexing the table; position 9, for example, sets the
// index to 9 and shows 1258.219 Hz. The order of the two indices is not enforced here; Start
// refuses FminIndex >= FmaxIndex.
void DistForm::sliderChanged(bool minimum, int position)
{
    const int p = std::clamp(position, 0, 15);
    const QString text = qs(Zyl::PlainNumberText(Distortion::MultiToneFrequencies[static_cast<std::size_t>(p)]));
    (minimum ? m_fminText : m_fmaxText)->setText(text);
    (minimum ? FminIndex : FmaxIndex) = p;
    MarkMultiToneChanged();
}

void DistForm::EnableToneTypeControls()
{
    // The order box is greyed in multitone mode, yet readListSettings reads its text in both
    // modes.
    const bool two = m_twin->isChecked();
    for (QWidget* w :
         {static_cast<QWidget*>(m_order), static_cast<QWidget*>(m_frame4), static_cast<QWidget*>(m_tone1),
          static_cast<QWidget*>(m_tone2), static_cast<QWidget*>(m_level1), static_cast<QWidget*>(m_level2)})
        w->setEnabled(two);
    for (QLabel* l : m_twoToneLabels)
        l->setEnabled(two);
    for (QWidget* w :
         {static_cast<QWidget*>(m_frame5), static_cast<QWidget*>(m_sliderFmin), static_cast<QWidget*>(m_sliderFmax),
          static_cast<QWidget*>(m_fminText), static_cast<QWidget*>(m_fmaxText)})
        w->setEnabled(!two);
    for (QLabel* l : m_multiToneLabels)
        l->setEnabled(!two);
}

// --- run -------------------------------------------------------------------------------

void DistForm::blankResults()
{
    // The unit labels are left as they are; ShowDistortionResults sets them with the figures.
    m_imd->clear();
    m_hd->clear();
    m_total->clear();
}

void DistForm::Start_Click()
{
    // A second click while a run is in flight is ignored; m_running is cleared when the run ends,
    // fails or the window unloads.
    if (m_running)
        return;
    // Equal indices would give a single tone, so at least two tones are required.
    if (m_multi->isChecked() && FminIndex >= FmaxIndex) {
        Zyl::ShowNotice(QStringLiteral("Error: Fmax must be larger than Fmin"));
        return;
    }
    // Every box the run and its analysis read is checked before anything
    // changes: a refused Start leaves the window as it was, results
    // included, and never records what could not be analysed.
    if (m_twin->isChecked() && !readTwoTone())
        return;
    if (!readListSettings())
        return;
    // Rebuilds a stale or rate-changed stimulus; a two-tone conflict or refusal ends Start here,
    // after its message and before any run state changes.
    if (RefreshTestTone() == 1)
        return;
    // TestType 1 marks the noise pass; without NR it becomes 2 below before any audio starts.
    TestType = 1;
    blankResults();
    m_export->setEnabled(false);
    // Latched: unticking NR during the noise pass must not leave its
    // recording unfetched.
    m_noisePass = m_nr->isChecked();
    // The earlier results go with the spectra the run overwrites, so a
    // unit switch after a rejected run shows nothing stale.
    m_powers = Distortion::BandPowers();
    m_runRate = Module1::SampleFrequency;
    m_running = true;
    setBusyPointer(true);
    m_start->setEnabled(false);
    // The recording overwrites the spectra.
    m_analyze->setEnabled(false);
    // The noise pass only records, NoiseSamples long; its ProcessNoise callback then starts the
    // measurement pass.
    if (m_noisePass) {
        AudioModule::StartRecord(AudioModule::AudioClient::DistForm, ZylMixer::Soundcardused, m_runRate,
                                 Distortion::NoiseSamples, AudioModule::Busy::Play);
        return;
    }
    // Without NR the noise buffers are zeroed so they keep no earlier run's noise.
    std::fill(NoiseReference.begin(), NoiseReference.end(), 0.0f);
    std::fill(NoiseMic.begin(), NoiseMic.end(), 0.0f);
    TestType = 2;
    startMeasurementPass();
}

void DistForm::startMeasurementPass()
{
    // Both prepared channels play for MeasurementSamples while recording; the
    // ProcessDistortionData callback ends the pass.
    AudioModule::StartPlayAndRecord(AudioModule::AudioClient::DistForm, ZylMixer::Soundcardused, m_runRate,
                                    PlayChannelA.data(), PlayChannelB.data(), Distortion::MeasurementSamples,
                                    AudioModule::Busy::Both);
}

void DistForm::ProcessNoise()
{
    // The latched m_noisePass decides whether a noise recording is fetched, not the NR box as it
    // is now.
    if (m_noisePass) {
        std::fill(NoiseReference.begin(), NoiseReference.end(), 0.0f);
        std::fill(NoiseMic.begin(), NoiseMic.end(), 0.0f);
        (void)Velk::GetRecInData(NoiseReference.data(), NoiseMic.data(), NoiseMic.size());
        (void)Velk::CleanRecIn();
    }
    // The measurement pass follows at once, with TestType 2 so its completion reaches
    // ProcessDistortionData.
    TestType = 2;
    startMeasurementPass();
}

void DistForm::ProcessDistortionData()
{
    // Cleared here, on the completion of the measurement pass.
    Module1::RecordBusy = 0;
    // The last element is not recorded; it must not keep a spectrum value.
    ReferenceRecording.back() = 0.0f;
    MicRecording.back() = 0.0f;
    (void)Velk::GetRecInData(ReferenceRecording.data(), MicRecording.data(), MicRecording.size());
    (void)Velk::CleanRecIn();
    m_running = false;
    // The level check runs on the raw recording before any spectrum; a rejected run leaves Analyze
    // and Export off and m_powers empty (reset by Start), so no earlier figures come back.
    if (!Distortion::LevelsAcceptable(MicRecording)) {
        setBusyPointer(false);
        Zyl::ShowWarning(QStringLiteral("Warning: Levels Excessive. Reduce input level recording and continue"));
        m_start->setEnabled(true);
        // The arrays hold the rejected recording, not a spectrum.
        m_analyze->setEnabled(false);
        return;
    }
    // The noise spectrum is taken only when a noise recording was fetched, at NoiseOrder, while
    // the measurement uses MeasurementOrder.
    if (m_noisePass)
        Distortion::WindowedPowerSpectrum(NoiseMic, NoiseReference, Distortion::NoiseOrder);
    Distortion::WindowedPowerSpectrum(MicRecording, ReferenceRecording, Distortion::MeasurementOrder);
    // Remembered for AnalyzeDistortion, which subtracts noise and allows the export only according
    // to how this run was made.
    m_runWithoutNoise = !m_noisePass;
    ++m_passes;
    AnalyzeDistortion();
    m_start->setEnabled(true);
    m_analyze->setEnabled(true);
    setBusyPointer(false);
}

void DistForm::audioRunFailed()
{
    // The engine has put its flags back; the noise pass's PlayBusy is ours.
    if (AudioModule::CurrentRun() == 0)
        Module1::PlayBusy = 0;
    m_running = false;
    // Start is enabled again, so another run can be tried after the failure.
    m_start->setEnabled(true);
    setBusyPointer(false);
}

AudioModule::AudioSelectors DistForm::audioSelectors() const
{
    AudioModule::AudioSelectors s;
    // Only TestType is set; the other selectors keep their defaults.
    s.TestType = TestType;
    return s;
}

void DistForm::runAudioHandler(AudioModule::AudioHandler handler)
{
    using H = AudioModule::AudioHandler;
    // Handlers other than these two are ignored by this window.
    switch (handler) {
    case H::ProcessNoise:
        ProcessNoise();
        break;
    case H::ProcessDistortionData:
        ProcessDistortionData();
        break;
    default:
        break;
    }
}

// --- analysis and results ----------------------------------------------------------------

void DistForm::AnalyzeBut_Click()
{
    AnalyzeDistortion();
}

void DistForm::AnalyzeDistortion()
{
    // The busy state is restored afterwards, since this runs both from the Analyze button and at
    // the end of ProcessDistortionData.
    const bool wasBusy = m_busyPointer.isSet();
    setBusyPointer(true);
    // The list settings are read again, so Analyze after a change to F min, F max or the order
    // rebuilds the product lists against the same spectra; a refusal keeps the earlier results.
    if (const std::optional<ListInputs> in = readListSettings()) {
        Distortion::ProductLists lists = Distortion::BuildProductLists(ExcitationFrequencies, in->settings);
        IMDFrequencies = std::move(lists.imd);
        HDFrequencies = std::move(lists.hd);
        // An empty span means no noise is taken off; after an NR run the noise spectrum is passed.
        const std::span<const float> noise =
            m_runWithoutNoise ? std::span<const float>() : std::span<const float>(NoiseMic);
        m_powers = Distortion::MeasureBands(MicRecording, noise, m_runRate, ExcitationFrequencies, IMDFrequencies,
                                            HDFrequencies);
        ShowDistortionResults();
        // A recording that holds none of the tones (E = 0: nothing reached
        // the input) gives no level of its own; an export then could only
        // repeat the rows of an earlier run under this one's results, which
        // would report distortion that was never measured. So it stays off,
        // as the results stay blank.
        m_export->setEnabled(m_runWithoutNoise && m_powers.E > 0.0f);
    }
    setBusyPointer(wasBusy);
}

Distortion::Unit DistForm::unit() const
{
    return m_percent->isChecked() ? Distortion::Unit::Percent : Distortion::Unit::Db;
}

void DistForm::ShowDistortionResults()
{
    // With no tone power the boxes keep what they show, which after Start is blank.
    if (m_powers.E <= 0.0f)
        return;
    // Cached so the export writes the same result lines as the unit shown.
    m_results = Distortion::FormatResults(m_powers.E, m_powers.I, m_powers.H, unit());
    m_imd->setText(m_results.imd);
    m_hd->setText(m_results.hd);
    m_total->setText(m_results.total);
    m_imdUnits->setText(m_results.imdUnits);
    m_hdUnits->setText(m_results.hdUnits);
    m_totUnits->setText(m_results.totUnits);
}

// --- export ------------------------------------------------------------------------------

void DistForm::Export_Click()
{
    // Nothing is exported without tone power, matching the Export button's enabled state.
    if (m_powers.E <= 0.0f)
        return;
    if (Zyl::AskWarning(QStringLiteral("Save DistortionProductsOutput.txt ?")) != Zyl::MsgAnswer::Yes)
        return;
    // The export asks no overwrite question; the name is used as typed.
    const QString path =
        Zyl::AskSaveFileName(this, QStringLiteral("Save *.txt File"), QStringLiteral("DistortionProductsOutput"),
                             QStringLiteral("distortion export files (*.txt)|*.txt"));
    // An empty path means the file dialog was cancelled.
    if (path.isEmpty())
        return;
    WriteDistortionExport(path);
}

bool DistForm::WriteDistortionExport(const QString& path)
{
    // The result lines of the unit shown now, so the rows and lines agree.
    m_results = Distortion::FormatResults(m_powers.E, m_powers.I, m_powers.H, unit());
    Distortion::ExportInput in;
    in.splText = m_spl->text();
    in.results = m_results;
    in.unit = unit();
    in.excitation = ExcitationFrequencies;
    in.imd = IMDFrequencies;
    in.hd = HDFrequencies;
    // The export reads the band powers through this pointer, so m_powers must not change while the
    // text is built.
    in.powers = &m_powers;
    QString error;
    // On failure the message names the path in the platform's separators plus the error text, and
    // false is returned; nothing else in the window changes.
    if (!Zyl::SafeWriteFile(path, Distortion::DistortionExportText(in), &error)) {
        Zyl::ShowNotice(QStringLiteral("The distortion products could not be written to %1: %2")
                            .arg(QDir::toNativeSeparators(path), error));
        return false;
    }
    return true;
}

void DistForm::setBusyPointer(bool busy)
{
    // Every busy state change of the window goes through this one member, m_busyPointer.
    m_busyPointer.set(busy);
}
