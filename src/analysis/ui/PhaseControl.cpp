/*
 * Builds the phase gating panel: slider positions are whole milliseconds copied into m_gate and
 * its text box. reload sets the slider range from the window's down-sample factor, then shows the
 * stored gate and type. Update writes both, recomputes the phase and redraws; Rev. Phase flips the
 * polarity and recomputes without a redraw.
 */
#include "analysis/ui/PhaseControl.h"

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

PhaseControl::PhaseControl(QWidget* parent) : GatingPanel(QStringLiteral("Phase Gating "), 470, parent)
{
    setWindowTitle(QStringLiteral("Phase Response Gating"));

    // The 1..100 range is replaced in reload by one chosen from the window.
    m_slider = makeGateSlider(QStringLiteral("PhaseSlider"), 1, 100, QStringLiteral("Gate time adjustment"));
    m_text = makeGateText(QStringLiteral("PhaseText"), QStringLiteral("Gate time"));
    m_combo = makeGateTypeCombo(QStringLiteral("PhaseCombo"), &m_type);

    QGridLayout* grid = makeGateGrid(new QLabel(QStringLiteral("Gate Time"), this), m_slider, m_text, m_combo);
    const ButtonRow buttons =
        makeButtonRow(QStringLiteral("PhaseUpdate"), QStringLiteral("Update graph with chosen parameters"), true,
                      QStringLiteral("RevPhase"), QStringLiteral("Rev. Phase"),
                      QStringLiteral("Reverse phase of impulse and recalculate graph"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons.layout);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(4824 / 15);

    connect(m_slider, &QSlider::valueChanged, this, [this](int p) {
        m_gate = static_cast<float>(p);
        m_text->setText(PanelNumberText(m_gate));
    });
    connect(buttons.update, &QPushButton::clicked, this, &PhaseControl::PhaseUpdate_Click);
    connect(buttons.extra, &QPushButton::clicked, this, &PhaseControl::RevPhase_Click);
}

void PhaseControl::reload(MeasurementGraphWindow& w)
{
    // The blocker spans the whole reload, so neither setMaximum's clamping nor the position set by
    // showGate reaches m_gate: a stored 2.5 ms gate shows position 2 (half to even) but stays 2.5
    // ms.
    const QSignalBlocker block(m_slider);
    // A down-sample factor of 1 is a full-range window and allows 20 ms at most; any other factor
    // allows 100 ms.
    m_slider->setMaximum(w.GetDownSampleFactor() == 1 ? 20 : 100);
    m_gate = w.FPhaseGateTime();
    m_type = w.FPhaseGateType();
    showGate(m_combo, m_type, m_text, PanelNumberText(m_gate), m_slider, Zyl::RoundHalfEven(m_gate));
}

void PhaseControl::PhaseUpdate_Click()
{
    MeasurementGraphWindow* w = actingTarget();
    if (!w)
        return;
    const BusyPointer busy(this);
    w->SPhaseGateTime(m_gate);
    w->SPhaseGateType(m_type);
    w->RecalculatePhase();
    w->LoadGraphics();
}

void PhaseControl::RevPhase_Click()
{
    MeasurementGraphWindow* w = actingTarget();
    if (!w)
        return;
    // The polarity is flipped before the recomputation so it works on the reversed impulse; unlike
    // Update there is neither busy pointer nor redraw.
    w->ReversePhase();
    w->RecalculatePhase();
}
