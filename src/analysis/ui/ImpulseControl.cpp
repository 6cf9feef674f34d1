/*
 * Keeps working copies of a window's impulse gate time, gate type and a sample shift. reload takes
 * the gate from the window and zeroes the shift, the sliders update the members, and
 * ImpulseUpdate_Click writes them and recomputes. RevPhase_Click reverses polarity and recomputes
 * without writing the panel's gate values, so slider changes not yet applied stay in the panel
 * only.
 */
#include "analysis/ui/ImpulseControl.h"

#include "document/GraphWindow.h"
#include "document/Numbers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

ImpulseControl::ImpulseControl(QWidget* parent) : GatingPanel(QStringLiteral("Impulse Gating "), 420, parent)
{
    setWindowTitle(QStringLiteral("Impulse Response Gating"));

    // Positions 1..100 are tenths of a millisecond, so position 25 gives a 2.5 ms gate.
    m_gateSlider = makeGateSlider(QStringLiteral("ImpulseGateSlider"), 1, 100, QStringLiteral("Gate time adjust"));
    m_gateText = makeGateText(QStringLiteral("ImpulseGateText"), QStringLiteral("Gate time"));
    m_gateCombo = makeGateTypeCombo(QStringLiteral("ImpulseGateCombo"), &m_type);

    m_shiftSlider = new QSlider(Qt::Horizontal, this);
    m_shiftSlider->setObjectName(QStringLiteral("Slider1"));
    // One step per sample: the position is the shift itself, shown unchanged in the read-only
    // Samples box.
    m_shiftSlider->setRange(-20, 20);
    m_shiftSlider->setToolTip(QStringLiteral("Impulse time alignment"));
    m_samples = new QLineEdit(QStringLiteral("0"), this);
    m_samples->setObjectName(QStringLiteral("Samples"));
    m_samples->setReadOnly(true);
    m_samples->setToolTip(QStringLiteral("Impulse time alignment"));
    m_samples->setMaximumWidth(50);

    QGridLayout* gate =
        makeGateGrid(new QLabel(QStringLiteral("Gate Time"), this), m_gateSlider, m_gateText, m_gateCombo);

    auto* align = new QGroupBox(QStringLiteral("Impulse Time Alignment"), this);
    auto* alignRow = new QHBoxLayout(align);
    alignRow->addWidget(new QLabel(QStringLiteral("-"), align));
    alignRow->addWidget(m_shiftSlider, 1);
    alignRow->addWidget(new QLabel(QStringLiteral("+"), align));
    alignRow->addSpacing(8);
    alignRow->addWidget(new QLabel(QStringLiteral("Move Impulse"), align));
    alignRow->addWidget(m_samples);
    alignRow->addWidget(new QLabel(QStringLiteral("Samples"), align));

    const ButtonRow buttons = makeButtonRow(
        QStringLiteral("ImpulseUpdate"), QStringLiteral("Recalculate graph with chosen parameters"), true,
        QStringLiteral("RevPhase"), QStringLiteral("Rev. Phase"), QStringLiteral("Reverse phase of measured impulse"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(gate);
    layout->addWidget(align);
    layout->addLayout(buttons.layout);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(5244 / 15);

    connect(m_gateSlider, &QSlider::valueChanged, this, [this](int p) {
        m_gate = static_cast<float>(p * 0.1);
        m_gateText->setText(PanelNumberText(m_gate));
    });
    connect(m_shiftSlider, &QSlider::valueChanged, this, [this](int p) {
        m_shift = p;
        m_samples->setText(QString::number(p));
    });
    connect(buttons.update, &QPushButton::clicked, this, &ImpulseControl::ImpulseUpdate_Click);
    connect(buttons.extra, &QPushButton::clicked, this, &ImpulseControl::RevPhase_Click);
}

void ImpulseControl::resetShift()
{
    // Blocking the slider's signals keeps its handler from running, so the member and the text are
    // set here directly to match.
    const QSignalBlocker block(m_shiftSlider);
    m_shiftSlider->setValue(0);
    m_shift = 0;
    m_samples->setText(QStringLiteral("0"));
}

void ImpulseControl::reload(MeasurementGraphWindow& w)
{
    // The shift starts at 0 for every window loaded, so a shift chosen while one window was shown
    // is not applied to another.
    resetShift();
    m_gate = w.FImpulseGateTime();
    m_type = w.FImpulseGateType();
    showGate(m_gateCombo, m_type, m_gateText, PanelNumberText(m_gate), m_gateSlider,
             Zyl::RoundHalfEven(static_cast<double>(m_gate) * 10.0));
}

void ImpulseControl::ImpulseUpdate_Click()
{
    MeasurementGraphWindow* w = actingTarget();
    if (!w)
        return;
    {
        const BusyPointer busy(this);
        w->SImpulseGateTime(m_gate);
        w->SImpulseGateType(m_type);
        // AlignImpulse runs before RecalculateImpulse so the recomputed view includes the shift,
        // for example 3 samples.
        w->AlignImpulse(m_shift);
        w->RecalculateImpulse();
        w->LoadGraphics();
    }
    // The shift has moved the samples; leaving it set would move them
    // again on the next Update.
    resetShift();
}

void ImpulseControl::RevPhase_Click()
{
    MeasurementGraphWindow* w = actingTarget();
    if (!w)
        return;
    // Unlike Update, this holds no busy guard and leaves the shift slider as it is.
    w->ReversePhase();
    w->RecalculateImpulse();
    w->LoadGraphics();
}
