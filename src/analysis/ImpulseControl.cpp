/*
 * Impulse gating panel. It holds a gate time, a truncation type and a sample shift in its own
 * fields until Update. Update writes the gate settings to the acting target window, shifts the
 * impulse, recomputes the impulse view and redraws it. Rev. Phase inverts the impulse polarity and
 * recomputes. reload fills the controls from a window without firing their change handlers and
 * always resets the shift to 0.
 */
#include "analysis/ImpulseControl.h"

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

ImpulseControl::ImpulseControl(QWidget* parent)
    : GatingPanel(QStringLiteral("Impulse Gating "), 420, parent)
{
    setWindowTitle(QStringLiteral("Impulse Response Gating"));

    m_gateSlider = new QSlider(Qt::Horizontal, this);
    m_gateSlider->setObjectName(QStringLiteral("ImpulseGateSlider"));
    // Slider position p stands for p times 0.1 ms, so 1..100 covers 0.1 to 10 ms.
    m_gateSlider->setRange(1, 100);
    m_gateSlider->setToolTip(QStringLiteral("Gate time adjust"));
    m_gateText = new QLineEdit(this);
    m_gateText->setObjectName(QStringLiteral("ImpulseGateText"));
    m_gateText->setReadOnly(true);
    m_gateText->setEnabled(false);
    m_gateText->setToolTip(QStringLiteral("Gate time"));
    m_gateText->setMaximumWidth(60);
    m_gateCombo = makeGateTypeCombo(QStringLiteral("ImpulseGateCombo"));

    m_shiftSlider = new QSlider(Qt::Horizontal, this);
    m_shiftSlider->setObjectName(QStringLiteral("Slider1"));
    // The shift runs from -20 to +20 samples; its sign picks the direction AlignImpulse moves the
    // samples.
    m_shiftSlider->setRange(-20, 20);
    m_shiftSlider->setToolTip(QStringLiteral("Impulse time alignment"));
    m_samples = new QLineEdit(QStringLiteral("0"), this);
    m_samples->setObjectName(QStringLiteral("Samples"));
    m_samples->setReadOnly(true);
    m_samples->setToolTip(QStringLiteral("Impulse time alignment"));
    m_samples->setMaximumWidth(50);

    auto* gate = new QGridLayout;
    gate->addWidget(new QLabel(QStringLiteral("Gate Time"), this), 0, 0);
    gate->addWidget(m_gateSlider, 0, 1);
    gate->addWidget(m_gateText, 0, 2);
    gate->addWidget(new QLabel(QStringLiteral("ms"), this), 0, 3);
    gate->addWidget(new QLabel(QStringLiteral("Gate Truncation"), this), 1, 0);
    gate->addWidget(m_gateCombo, 1, 1, 1, 3);

    auto* align = new QGroupBox(QStringLiteral("Impulse Time Alignment"), this);
    auto* alignRow = new QHBoxLayout(align);
    alignRow->addWidget(new QLabel(QStringLiteral("-"), align));
    alignRow->addWidget(m_shiftSlider, 1);
    alignRow->addWidget(new QLabel(QStringLiteral("+"), align));
    alignRow->addSpacing(8);
    alignRow->addWidget(new QLabel(QStringLiteral("Move Impulse"), align));
    alignRow->addWidget(m_samples);
    alignRow->addWidget(new QLabel(QStringLiteral("Samples"), align));

    auto* update = makeButton(QStringLiteral("ImpulseUpdate"), QStringLiteral("Update"),
                              QStringLiteral("Recalculate graph with chosen parameters"));
    auto* close = makeButton(QStringLiteral("Close"), QStringLiteral("Close"));
    auto* revPhase = makeButton(QStringLiteral("RevPhase"), QStringLiteral("Rev. Phase"),
                                QStringLiteral("Reverse phase of measured impulse"));
    auto* help = makeButton(QStringLiteral("Help"), QStringLiteral("Help"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(update);
    buttons->addWidget(close);
    buttons->addWidget(revPhase);
    buttons->addWidget(help);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(gate);
    layout->addWidget(align);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(5244 / 15);

    connect(m_gateSlider, &QSlider::valueChanged, this, [this](int p) {
        // For example, position 25 gives 2.5 ms; the field changes only while the slider moves,
        // not when reload sets it.
        m_gate = static_cast<float>(p * 0.1);
        m_gateText->setText(PanelNumberText(m_gate));
    });
    connect(m_gateCombo, &QComboBox::currentIndexChanged, this, [this](int i) {
        // Index -1 (an emptied combo) leaves the held type unchanged.
        if (i >= 0)
            m_type = GateTypeList::CodeOf(m_gateCombo->itemText(i));
    });
    connect(m_shiftSlider, &QSlider::valueChanged, this, [this](int p) {
        m_shift = p;
        m_samples->setText(QString::number(p));
    });
    connect(update, &QPushButton::clicked, this, &ImpulseControl::ImpulseUpdate_Click);
    connect(close, &QPushButton::clicked, this, [this] { closePanel(true); });
    connect(revPhase, &QPushButton::clicked, this, &ImpulseControl::RevPhase_Click);
    connect(help, &QPushButton::clicked, this, &ImpulseControl::showHelp);
}

void ImpulseControl::resetShift()
{
    // The blocker keeps the 0 from reaching the valueChanged handler, so the field and the text
    // are set by hand.
    const QSignalBlocker block(m_shiftSlider);
    m_shiftSlider->setValue(0);
    m_shift = 0;
    m_samples->setText(QStringLiteral("0"));
}

void ImpulseControl::reload(MeasurementGraphWindow& w)
{
    // A shift is never carried over from one window to another.
    resetShift();
    m_gate = w.FImpulseGateTime();
    m_type = w.FImpulseGateType();
    fillGateTypes(m_gateCombo, m_type);
    m_gateText->setText(PanelNumberText(m_gate));
    const QSignalBlocker block(m_gateSlider);
    // A gate above 10 ms puts the slider at its end of 100. m_gate keeps the window's value until
    // the user moves the slider.
    m_gateSlider->setValue(Zyl::RoundHalfEven(static_cast<double>(m_gate) * 10.0));
}

void ImpulseControl::ImpulseUpdate_Click()
{
    // Without an acting target the click does nothing.
    MeasurementGraphWindow* w = actingTarget();
    if (!w)
        return;
    {
        // The gate is stored before AlignImpulse and the recalculation so that the new impulse
        // uses it. The busy pointer ends before the shift is reset.
        const BusyPointer busy(this);
        w->SImpulseGateTime(m_gate);
        w->SImpulseGateType(m_type);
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
    // No busy pointer is shown here, and a pending shift is left as it is.
    w->ReversePhase();
    w->RecalculateImpulse();
    w->LoadGraphics();
}
