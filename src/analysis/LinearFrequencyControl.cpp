/*
 * Linear frequency gating panel. It holds a gate time and truncation type until Update. Update
 * writes them to the acting target window, recomputes the linear view, redraws it and then, if
 * their boxes are ticked, runs the reference and smoothed microphone calibration writers on the
 * new response. reload fills the controls from a window with change signals blocked and unticks
 * both boxes.
 */
#include "analysis/LinearFrequencyControl.h"

#include "analysis/PanelServices.h"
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

    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QStringLiteral("LinearFreqSlider"));
    // Position p stands for p times 0.1 ms, so 2..10000 covers 0.2 to 1000 ms.
    m_slider->setRange(2, 10000);
    m_slider->setToolTip(QStringLiteral("Gate time adjust"));
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("LinearText"));
    m_text->setReadOnly(true);
    m_text->setEnabled(false);
    m_text->setToolTip(QStringLiteral("Gate Time"));
    m_text->setMaximumWidth(60);
    m_combo = makeGateTypeCombo(QStringLiteral("LinFreqCombo"));
    m_createRef = new QCheckBox(QStringLiteral("Create Reference Cal File "), this);
    m_createRef->setObjectName(QStringLiteral("CreateRefCheck"));
    m_createCal = new QCheckBox(QStringLiteral("Create new mic *.cal file"), this);
    m_createCal->setObjectName(QStringLiteral("CreateCalCheck"));

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Gate Time"), this), 0, 0);
    grid->addWidget(m_slider, 0, 1);
    grid->addWidget(m_text, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("ms"), this), 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Gate Truncation"), this), 1, 0);
    grid->addWidget(m_combo, 1, 1, 1, 3);

    auto* update = makeButton(QStringLiteral("LinearUpdate"), QStringLiteral("Update"),
                              QStringLiteral("Recalculate graph with chosen parameters"));
    auto* close = makeButton(QStringLiteral("Close"), QStringLiteral("Close"));
    auto* help = makeButton(QStringLiteral("Help"), QStringLiteral("Help"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(update);
    buttons->addWidget(close);
    buttons->addWidget(help);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_createRef);
    layout->addWidget(m_createCal);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(4272 / 15);

    connect(m_slider, &QSlider::valueChanged, this, [this](int p) {
        // For example, position 50 gives 5 ms.
        m_gate = static_cast<float>(p * 0.1);
        m_text->setText(PanelNumberText(m_gate));
    });
    connect(m_combo, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0)
            m_type = GateTypeList::CodeOf(m_combo->itemText(i));
    });
    connect(update, &QPushButton::clicked, this, &LinearFrequencyControl::LinearUpdate_Click);
    connect(close, &QPushButton::clicked, this, [this] { closePanel(true); });
    connect(help, &QPushButton::clicked, this, &LinearFrequencyControl::showHelp);
}

void LinearFrequencyControl::reload(MeasurementGraphWindow& w)
{
    m_gate = w.FLinearGateTime();
    m_type = w.FLinearGateType();
    fillGateTypes(m_combo, m_type);
    m_text->setText(PanelNumberText(m_gate));
    {
        const QSignalBlocker block(m_slider);
        // The blocker is scoped, so only the slider's programmatic value skips the handler; the
        // text is set directly above.
        m_slider->setValue(Zyl::RoundHalfEven(static_cast<double>(m_gate) * 10.0));
    }
    m_createRef->setChecked(false);
    m_createCal->setChecked(false);
}

void LinearFrequencyControl::LinearUpdate_Click()
{
    MeasurementGraphWindow* w = actingTarget();
    if (!w)
        return;
    // The busy pointer covers the recalculation and both file writers.
    const BusyPointer busy(this);
    w->SLinearGateTime(m_gate);
    w->SLinearGateType(m_type);
    w->RecalculateLinearFrequency();
    w->LoadGraphics();
    // Both files are made from the response just computed; each writer
    // asks for its file name itself.
    if (m_createRef->isChecked())
        PanelService::Run(w, PanelService::Kind::ReferenceCalibration, this);
    // The smoothed microphone file also needs target() to be non-null; the reference file needs
    // only the acting window.
    if (m_createCal->isChecked() && target())
        PanelService::Run(w, PanelService::Kind::SmoothedCalibration, this);
    // Both boxes are unticked after every Update, so each file is made once per tick.
    m_createRef->setChecked(false);
    m_createCal->setChecked(false);
}
