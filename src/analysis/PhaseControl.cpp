/*
 * Phase gating panel. It holds a whole-millisecond gate and a truncation type until Update. Update
 * writes them to the acting target window, recomputes the phase view and redraws it. Rev. Phase
 * inverts the polarity and recomputes. reload limits the slider by the window's down-sample factor
 * and fills the controls with signals blocked.
 */
#include "analysis/PhaseControl.h"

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

    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QStringLiteral("PhaseSlider"));
    // Unlike the other gating sliders, the position here is the gate in whole ms, with no tenths.
    m_slider->setRange(1, 100);
    m_slider->setToolTip(QStringLiteral("Gate time adjustment"));
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("PhaseText"));
    m_text->setReadOnly(true);
    m_text->setEnabled(false);
    m_text->setToolTip(QStringLiteral("Gate time"));
    m_text->setMaximumWidth(60);
    m_combo = makeGateTypeCombo(QStringLiteral("PhaseCombo"));

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Gate Time"), this), 0, 0);
    grid->addWidget(m_slider, 0, 1);
    grid->addWidget(m_text, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("ms"), this), 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Gate Truncation"), this), 1, 0);
    grid->addWidget(m_combo, 1, 1, 1, 3);

    auto* update = makeButton(QStringLiteral("PhaseUpdate"), QStringLiteral("Update"),
                              QStringLiteral("Update graph with chosen parameters"));
    auto* close = makeButton(QStringLiteral("Close"), QStringLiteral("Close"));
    auto* revPhase = makeButton(QStringLiteral("RevPhase"), QStringLiteral("Rev. Phase"),
                                QStringLiteral("Reverse phase of impulse and recalculate graph"));
    auto* help = makeButton(QStringLiteral("Help"), QStringLiteral("Help"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(update);
    buttons->addWidget(close);
    buttons->addWidget(revPhase);
    buttons->addWidget(help);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(4824 / 15);

    connect(m_slider, &QSlider::valueChanged, this, [this](int p) {
        // Position p gives p ms, so every gate set from the slider is whole.
        m_gate = static_cast<float>(p);
        m_text->setText(PanelNumberText(m_gate));
    });
    connect(m_combo, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0)
            m_type = GateTypeList::CodeOf(m_combo->itemText(i));
    });
    connect(update, &QPushButton::clicked, this, &PhaseControl::PhaseUpdate_Click);
    connect(close, &QPushButton::clicked, this, [this] { closePanel(true); });
    connect(revPhase, &QPushButton::clicked, this, &PhaseControl::RevPhase_Click);
    connect(help, &QPushButton::clicked, this, &PhaseControl::showHelp);
}

void PhaseControl::reload(MeasurementGraphWindow& w)
{
    // This blocker lasts the whole of reload, so the change of maximum below cannot fire the
    // handler either.
    const QSignalBlocker block(m_slider);
    // The limit is 20 ms at the full rate (factor 1) and 100 ms down-sampled. It is set before the
    // value so that setValue clamps to the new maximum.
    m_slider->setMaximum(w.GetDownSampleFactor() == 1 ? 20 : 100);
    m_gate = w.FPhaseGateTime();
    m_type = w.FPhaseGateType();
    fillGateTypes(m_combo, m_type);
    m_text->setText(PanelNumberText(m_gate));
    // Rounds half to even, so a stored 2.5 ms puts the slider at 2 while m_gate and the text keep
    // 2.5.
    m_slider->setValue(Zyl::RoundHalfEven(m_gate));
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
    // The phase view is recomputed without a LoadGraphics call in this handler.
    w->ReversePhase();
    w->RecalculatePhase();
}
