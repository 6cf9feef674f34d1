/*
 * Builds the low-frequency gating panel and keeps its gate time, gate type, slice count and slice
 * spacing in members that the widgets edit and Update writes to the acting window. reload reads
 * the window's settings and recording size, derives the usable length, fills the two lists with
 * four or five entries and then calls UpdateGateSliderMax. The list handlers call it again on
 * every change, so the slider's maximum follows the current slice layout and an oversized gate is
 * cut at once. Slider position p stands for p * 10 ms.
 */
#include "analysis/ui/LowFrequencyControl.h"

#include "analysis/AnalysisShared.h"
#include "document/GraphWindow.h"
#include "document/Numbers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace {

// The two tables are paired by index and offered up to the same count; their last entries (8
// slices, 160 ms) appear only for a long recording.
constexpr std::array<std::int32_t, 5> SliceValues{1, 2, 4, 6, 8};
constexpr std::array<std::int32_t, 5> SpacingValues{10, 20, 40, 80, 160};
// The longest gate, ms.
constexpr float LongestGate = 1500.0f;

} // namespace

LowFrequencyControl::LowFrequencyControl(QWidget* parent)
    : GatingPanel(QStringLiteral("Low Frequency Gating "), 440, parent)
{
    setWindowTitle(QStringLiteral("Low Frequency Gating"));

    // Positions 1..150 are tens of milliseconds, 10..1500 ms, the same top as LongestGate;
    // UpdateGateSliderMax lowers the maximum to what the slices leave.
    m_slider = makeGateSlider(QStringLiteral("LowFreqSlider"), 1, 150, QStringLiteral("Gate time adjust"));
    m_text = makeGateText(QStringLiteral("LowFreqText"), QStringLiteral("Gate time"));
    m_sliceNum = new QComboBox(this);
    m_sliceNum->setObjectName(QStringLiteral("LowFreqSliceNum"));
    m_sliceSpacing = new QComboBox(this);
    m_sliceSpacing->setObjectName(QStringLiteral("LowFreqSliceSpacing"));
    m_combo = makeGateTypeCombo(QStringLiteral("LowFreqCombo"), &m_type);

    auto* grid = new QGridLayout;
    addGateTimeRow(grid, new QLabel(QStringLiteral("Gate Time"), this), m_slider, m_text, 3);
    grid->addWidget(new QLabel(QStringLiteral("Number of slices"), this), 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Slice spacing"), this), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Gate Truncation"), this), 1, 2, 1, 4);
    grid->addWidget(m_sliceNum, 2, 0);
    grid->addWidget(m_sliceSpacing, 2, 1);
    grid->addWidget(m_combo, 2, 2, 1, 4);

    const ButtonRow buttons = makeButtonRow(QStringLiteral("LowFreqUpdate"),
                                            QStringLiteral("Recalculate graph with chosen parameters"), false);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons.layout);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(4992 / 15);

    connect(m_slider, &QSlider::valueChanged, this, [this](int p) {
        // Position to milliseconds: position 7 gives a 70 ms gate, shown in the text box.
        m_gate = static_cast<float>(p) * 10.0f;
        m_text->setText(PanelNumberText(m_gate));
    });
    connect(m_sliceNum, &QComboBox::currentIndexChanged, this, [this](int i) {
        // An index of -1, which QComboBox reports when it becomes empty, and any index past the
        // table are ignored, so the table is never read out of bounds.
        if (i < 0 || i >= static_cast<int>(SliceValues.size()))
            return;
        m_slices = SliceValues[static_cast<std::size_t>(i)];
        // More slices or a wider spacing shrink the remainder, so the maximum is recomputed and
        // the gate may be cut.
        UpdateGateSliderMax();
    });
    connect(m_sliceSpacing, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i < 0 || i >= static_cast<int>(SpacingValues.size()))
            return;
        m_spacing = static_cast<float>(SpacingValues[static_cast<std::size_t>(i)]);
        UpdateGateSliderMax();
    });
    connect(buttons.update, &QPushButton::clicked, this, &LowFrequencyControl::LowFreqUpdate_Click);
}

void LowFrequencyControl::reload(MeasurementGraphWindow& w)
{
    const std::int32_t length = w.GetMLSLength();
    const std::int32_t rate = w.GetSampleFrequency();
    const std::int32_t factor = w.GetDownSampleFactor();
    m_slider->setFocus();

    m_gate = w.FLowFreqGateTime();
    m_type = w.FLowFreqGateType();
    m_slices = w.FLowFreqSliceNum();
    m_spacing = static_cast<float>(w.FLowFreqSliceSpacing());

    // In 64 bits the product equals the 32-bit one for every recording
    // length in use (262144 x 1, 4096 x 64) and cannot overflow for a
    // stray one; a rate of 0 (a window not yet filled) leaves no usable
    // length.
    const std::int64_t product = static_cast<std::int64_t>(length) * 1000 * factor;
    // Worked example: 262144 samples, factor 1, 48000 Hz give 262144000 / 48000 = 5461.33 ms, *
    // 0.75 = 4096, - 50 = 4046 ms, a long recording. 4096 samples with factor 64 give the same
    // product.
    m_usable = rate > 0 ? static_cast<double>(product) / rate * 0.75 - 50.0 : -50.0;
    const bool longRecording = m_usable > 1500.0;
    const std::size_t entries = longRecording ? SliceValues.size() : SliceValues.size() - 1;

    QStringList sliceTexts;
    QStringList spacingTexts;
    // An index stays -1 when the stored value is not among the offered entries, such as 8 slices
    // on a short recording.
    int sliceIndex = -1;
    int spacingIndex = -1;
    for (std::size_t i = 0; i < entries; ++i) {
        sliceTexts.append(QString::number(SliceValues[i]));
        spacingTexts.append(QString::number(SpacingValues[i]) + QStringLiteral(" ms"));
        if (SliceValues[i] == m_slices)
            sliceIndex = static_cast<int>(i);
        if (static_cast<float>(SpacingValues[i]) == m_spacing)
            spacingIndex = static_cast<int>(i);
    }
    fillList(m_sliceNum, sliceTexts, sliceIndex);
    fillList(m_sliceSpacing, spacingTexts, spacingIndex);
    // The slider shows the gate in tens, rounded half to even: 75 ms gives position 8, 65 ms gives
    // 6, while m_gate keeps the exact value.
    showGate(m_combo, m_type, m_text, PanelNumberText(m_gate), m_slider,
             Zyl::RoundHalfEven(static_cast<double>(m_gate) * 0.1));
    // Runs last, after m_usable, m_slices and m_spacing are all set, since the maximum is derived
    // from them.
    UpdateGateSliderMax();
}

void LowFrequencyControl::UpdateGateSliderMax()
{
    // A count from a file may lie anywhere in its 32 bits; the span is that
    // of the slices the recalculation computes.
    float remainder =
        static_cast<float>(m_usable) - m_spacing * static_cast<float>(Analysis::HeldSliceCount(m_slices) - 1);
    // Both a negative remainder and one above the longest gate fall back to 1500 ms, a maximum of
    // 150.
    if (remainder < 0.0f || remainder > LongestGate)
        remainder = LongestGate;
    // A remainder of 5 ms or less would give a maximum below the slider's
    // minimum; the shortest gate, 10 ms, stays selectable.
    const int maximum = std::max(1, Zyl::RoundHalfEven(static_cast<double>(remainder) * 0.1));

    // Without the blocker, setMaximum's clamping and setValue would run the valueChanged handler
    // and replace m_gate with the rounded position, turning 75 ms into 80.
    const QSignalBlocker block(m_slider);
    m_slider->setMaximum(maximum);
    m_slider->setValue(Zyl::RoundHalfEven(static_cast<double>(m_gate) * 0.1));
    // The unrounded gate is compared: 265 ms against a maximum of 26 gives 26.5 > 26, so the gate
    // is cut to 260 ms and its text rewritten.
    if (static_cast<double>(m_gate) * 0.1 > maximum) {
        m_slider->setValue(maximum);
        m_gate = static_cast<float>(maximum) * 10.0f;
        m_text->setText(PanelNumberText(m_gate));
    }
    m_slider->update();
}

void LowFrequencyControl::LowFreqUpdate_Click()
{
    // With no acting window the click writes nothing.
    MeasurementGraphWindow* w = actingTarget();
    if (!w)
        return;
    // Held for the rest of the click, across the recalculation and the redraw.
    const BusyPointer busy(this);
    w->SLowFreqGateTime(m_gate);
    w->SLowFreqGateType(m_type);
    // The window takes a whole number of ms; spacings from the table are already whole.
    w->SLowFreqSliceSpacing(Zyl::RoundHalfEven(m_spacing));
    w->SLowFreqSliceNum(m_slices);
    // Recomputed before LoadGraphics so the redraw shows the curves of the new settings.
    w->RecalculateLF();
    w->LoadGraphics();
}
