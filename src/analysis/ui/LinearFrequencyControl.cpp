/*
 * Keeps working copies of a window's linear gate time and type and writes them back on Update. It
 * then recomputes and redraws, and may run the two calibration-file services on the same window,
 * reference first.
 */
#include "analysis/ui/LinearFrequencyControl.h"

#include "analysis/ui/PanelServices.h"
#include "document/GraphWindow.h"
#include "document/Numbers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

LinearFrequencyControl::LinearFrequencyControl(QWidget* parent)
    : GatingPanel(QStringLiteral("Linear Frequency Gating "), 430, parent)
{
    setWindowTitle(QStringLiteral("Linear Frequency Response Gating"));

    // Positions 2..10000 are tenths of a millisecond: 2 gives 0.2 ms and 10000 gives 1000 ms.
    m_slider = makeGateSlider(QStringLiteral("LinearFreqSlider"), 2, 10000, QStringLiteral("Gate time adjust"));
    m_text = makeGateText(QStringLiteral("LinearText"), QStringLiteral("Gate Time"));
    m_combo = makeGateTypeCombo(QStringLiteral("LinFreqCombo"), &m_type);
    m_createRef = new QCheckBox(QStringLiteral("Create Reference Cal File "), this);
    m_createRef->setObjectName(QStringLiteral("CreateRefCheck"));
    m_createCal = new QCheckBox(QStringLiteral("Create new mic *.cal file"), this);
    m_createCal->setObjectName(QStringLiteral("CreateCalCheck"));

    QGridLayout* grid = makeGateGrid(new QLabel(QStringLiteral("Gate Time"), this), m_slider, m_text, m_combo);
    const ButtonRow buttons =
        makeButtonRow(QStringLiteral("LinearUpdate"), QStringLiteral("Recalculate graph with chosen parameters"), true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_createRef);
    layout->addWidget(m_createCal);
    layout->addLayout(buttons.layout);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(4272 / 15);

    connect(m_slider, &QSlider::valueChanged, this, [this](int p) {
        m_gate = static_cast<float>(p * 0.1);
        m_text->setText(PanelNumberText(m_gate));
    });
    connect(buttons.update, &QPushButton::clicked, this, &LinearFrequencyControl::LinearUpdate_Click);
}

void LinearFrequencyControl::reload(MeasurementGraphWindow& w)
{
    m_gate = w.FLinearGateTime();
    m_type = w.FLinearGateType();
    showGate(m_combo, m_type, m_text, PanelNumberText(m_gate), m_slider,
             Zyl::RoundHalfEven(static_cast<double>(m_gate) * 10.0));
    // Both file choices start unchecked for each window loaded.
    m_createRef->setChecked(false);
    m_createCal->setChecked(false);
}

void LinearFrequencyControl::LinearUpdate_Click()
{
    // With no window to act on, nothing is written and both boxes stay as they are.
    MeasurementGraphWindow* w = actingTarget();
    if (!w)
        return;
    // The busy guard spans the recomputation and both file services.
    const BusyPointer busy(this);
    w->SLinearGateTime(m_gate);
    w->SLinearGateType(m_type);
    w->RecalculateLinearFrequency();
    w->LoadGraphics();
    // Both files are made from the response just computed; each writer
    // asks for its file name itself.
    if (m_createRef->isChecked())
        PanelService::Run(w, PanelService::Kind::ReferenceCalibration, this);
    // The microphone file also needs target() to be non-null, which is checked after the reference
    // service has run.
    if (m_createCal->isChecked() && target())
        PanelService::Run(w, PanelService::Kind::SmoothedCalibration, this);
    // The boxes are cleared whether or not either service ran, so a file is made only on the
    // Update it was ticked for.
    m_createRef->setChecked(false);
    m_createCal->setChecked(false);
}
