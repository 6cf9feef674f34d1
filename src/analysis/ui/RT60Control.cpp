/*
 * Builds the reverberation panel: five radio buttons each carrying a mode code, text boxes for the
 * definition and clarity times, and start and finish sliders with read-only readouts. Choosing an
 * option writes its mode to the acting window at once; the sliders edit m_start and m_finish and
 * keep the finish after the start. Update reads the window's mode before each of three steps,
 * validates and writes only what that mode uses, recomputes, and then redraws and resets titles
 * and limits through PanelService.
 */
#include "analysis/ui/RT60Control.h"

#include "analysis/ui/PanelServices.h"
#include "document/GraphWindow.h"
#include "document/Messages.h"
#include "document/Module1Services.h"
#include "document/Numbers.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

struct Option {
    const char* name;
    const char* text;
    std::int32_t mode;
};
// Table order is the on-screen order, top to bottom; the mode codes are not in that order.
constexpr std::array<Option, 5> Options{{{"OptionDefinition", "Definition (D)", 2},
                                         {"OptionClarity", "Clarity (C)", 1},
                                         {"OptionRT20", "RT/20", 5},
                                         {"OptionRT30", "RT/30", 4},
                                         {"OptionRT60", "RT/60", 3}}};
// Must index the entry whose mode is 3; reload checks that button and passes its mode.
constexpr std::size_t RT60Option = 4;

} // namespace

const QString RT60Control::DefinitionMessage =
    QStringLiteral("Input for Definition must be numeric and between 1 ms & 100 ms");
const QString RT60Control::ClarityMessage =
    QStringLiteral("Input for Clarity must be numeric and between 1 ms & 100 ms");
const QString RT60Control::StartFinishMessage = QStringLiteral("Start time must be earlier than finish time");

RT60Control::RT60Control(QWidget* parent) : GatingPanel(QStringLiteral("RT/60 Time Limits "), 730, parent)
{
    setWindowTitle(QStringLiteral("Reverberation Time Interval"));

    auto* group = new QButtonGroup(this);
    for (std::size_t i = 0; i < Options.size(); ++i) {
        auto* b = new QRadioButton(QString::fromLatin1(Options[i].text), this);
        b->setObjectName(QString::fromLatin1(Options[i].name));
        group->addButton(b);
        m_options[i] = b;
        const std::int32_t mode = Options[i].mode;
        // toggled fires for the button turning off as well; only the one turning on reports its
        // mode, so each choice writes the mode once.
        connect(b, &QRadioButton::toggled, this, [this, mode](bool on) {
            if (on)
                optionClicked(mode);
        });
    }
    m_definition = new QLineEdit(QStringLiteral("50"), this);
    m_definition->setObjectName(QStringLiteral("DefinitionText"));
    m_definition->setMaximumWidth(60);
    m_clarity = new QLineEdit(QStringLiteral("80"), this);
    m_clarity->setObjectName(QStringLiteral("ClarityText"));
    m_clarity->setMaximumWidth(60);

    // The readouts show the slider values and cannot be typed into.
    auto readOnly = [this](const char* name, const char* tip) {
        auto* t = new QLineEdit(this);
        t->setObjectName(QString::fromLatin1(name));
        t->setReadOnly(true);
        t->setToolTip(QString::fromLatin1(tip));
        t->setMaximumWidth(60);
        return t;
    };
    m_startSlider = new QSlider(Qt::Horizontal, this);
    m_startSlider->setObjectName(QStringLiteral("StartSlider"));
    // The start runs 0..100 ms and the finish 1..1200 ms.
    m_startSlider->setRange(0, 100);
    m_startSlider->setToolTip(QStringLiteral("Start time adjustment"));
    m_startText = readOnly("StartText", "Start time for RT/60 calculation");
    m_finishSlider = new QSlider(Qt::Horizontal, this);
    m_finishSlider->setObjectName(QStringLiteral("FinishSlider"));
    m_finishSlider->setRange(1, 1200);
    m_finishSlider->setToolTip(QStringLiteral("Finish time adjustment"));
    m_finishText = readOnly("FinishText", "Finish time for RT/60 Calculation");

    auto* modes = new QGridLayout;
    modes->addWidget(m_options[0], 0, 0);
    modes->addWidget(new QLabel(QStringLiteral("D"), this), 0, 1, Qt::AlignRight);
    modes->addWidget(m_definition, 0, 2);
    modes->addWidget(m_options[1], 1, 0);
    modes->addWidget(new QLabel(QStringLiteral("C"), this), 1, 1, Qt::AlignRight);
    modes->addWidget(m_clarity, 1, 2);
    for (std::size_t i = 2; i < m_options.size(); ++i)
        modes->addWidget(m_options[i], static_cast<int>(i), 0);

    auto* settings = new QGroupBox(QStringLiteral("Reverberation Settings"), this);
    auto* times = new QGridLayout(settings);
    times->addWidget(new QLabel(QStringLiteral("Start Time"), settings), 0, 0);
    times->addWidget(m_startSlider, 0, 1);
    times->addWidget(m_startText, 0, 2);
    times->addWidget(new QLabel(QStringLiteral("ms"), settings), 0, 3);
    times->addWidget(new QLabel(QStringLiteral("Finish Time"), settings), 1, 0);
    times->addWidget(m_finishSlider, 1, 1);
    times->addWidget(m_finishText, 1, 2);
    times->addWidget(new QLabel(QStringLiteral("ms"), settings), 1, 3);

    const ButtonRow buttons =
        makeButtonRow(QStringLiteral("UpdateRT60"), QStringLiteral("Recalculate graph with chosen parameters"), true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(modes);
    layout->addWidget(settings);
    layout->addLayout(buttons.layout);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(4524 / 15);

    connect(m_startSlider, &QSlider::valueChanged, this, [this](int p) { sliderMoved(true, p); });
    connect(m_finishSlider, &QSlider::valueChanged, this, [this](int p) { sliderMoved(false, p); });
    connect(buttons.update, &QPushButton::clicked, this, &RT60Control::UpdateRT60_Click);
}

void RT60Control::reload(MeasurementGraphWindow& w)
{
    // Rounding is half to even: a stored 12.5 ms becomes 12.
    m_start = Zyl::RoundHalfEven(w.FRTStart());
    m_finish = Zyl::RoundHalfEven(w.FRTFinish());
    // Values outside a slider's range keep their loaded number: a finish of 1500 shows the slider
    // at 1200 but the text and m_finish stay 1500, since the blocked sliders do not call
    // sliderMoved.
    showStartFinish();
    {
        // The blocker stops setChecked from writing the mode through toggled; the explicit call
        // below writes it once, even when RT/60 was already checked and toggled would not fire.
        const QSignalBlocker block(m_options[RT60Option]);
        m_options[RT60Option]->setChecked(true);
    }
    // Choosing RT/60 from the program is a choice like the user's: the
    // window's mode becomes 3 even when the panel closes without Update.
    optionClicked(Options[RT60Option].mode);
    m_definition->setText(w.GetRTControlDefinitionTime());
    m_clarity->setText(w.GetRTControlClarityTime());
}

void RT60Control::optionClicked(std::int32_t mode)
{
    // Without an acting window the choice changes only the radio buttons.
    if (MeasurementGraphWindow* w = actingTarget())
        w->SetRTControl(mode);
}

void RT60Control::showStartFinish()
{
    // Both sliders are blocked so setting them does not re-enter sliderMoved.
    const QSignalBlocker blockStart(m_startSlider);
    const QSignalBlocker blockFinish(m_finishSlider);
    m_startSlider->setValue(m_start);
    m_finishSlider->setValue(m_finish);
    m_startText->setText(PanelNumberText(m_start));
    m_finishText->setText(PanelNumberText(m_finish));
}

// Example: start moved to 90 with the finish at 80 gives a finish of 110; a finish dragged down to
// 30 with the start at 50 springs back to 70.
void RT60Control::sliderMoved(bool start, int position)
{
    (start ? m_start : m_finish) = position;
    // A start loaded from a file may lie anywhere in its 32 bits.
    if (m_start >= m_finish)
        m_finish = static_cast<std::int32_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(m_start) + 20, std::numeric_limits<std::int32_t>::max()));
    showStartFinish();
}

std::int32_t RT60Control::acceptedTime(QLineEdit* box, const QString& message)
{
    double v = 0.0;
    if (ParsePanelNumber(box->text(), &v)) {
        // The analyses take whole milliseconds from 1 to 100; the rounded
        // value is what would be written, so it is what is checked.
        const std::int32_t ms = Zyl::RoundHalfEven(v);
        if (ms >= 1 && ms <= 100)
            return ms;
    }
    // A ',' for the decimal point is said below the rule.
    Zyl::ShowWarning(message, Module1::DecimalPointHint(box->text()));
    // 0 is never an accepted time, so callers test the result directly.
    return 0;
}

void RT60Control::UpdateRT60_Click()
{
    MeasurementGraphWindow* w = actingTarget();
    if (!w)
        return;
    // The mode is read before each step, as each step may be the one the
    // window is in.
    if (w->GetRTControl() == 2) {
        if (const std::int32_t ms = acceptedTime(m_definition, DefinitionMessage)) {
            w->SetRTControlDefinition(ms);
            const BusyPointer busy(this);
            w->RecalculateRT();
        }
    }
    // The acting window is fetched again after each step; when none remains, the remaining steps,
    // redraw and reset are skipped.
    if (!(w = actingTarget()))
        return;
    if (w->GetRTControl() == 1) {
        if (const std::int32_t ms = acceptedTime(m_clarity, ClarityMessage)) {
            w->SetRTControlClarity(ms);
            const BusyPointer busy(this);
            w->RecalculateRT();
        }
    }
    if (!(w = actingTarget()))
        return;
    const std::int32_t mode = w->GetRTControl();
    // Modes 3 to 5 (RT/60, RT/30, RT/20) share the start and finish times.
    if (mode >= 3 && mode <= 5) {
        // A start at or after the finish (loaded so from a window) has no
        // decay between them to fit.
        if (m_start >= m_finish) {
            Zyl::ShowWarning(StartFinishMessage);
        } else {
            const BusyPointer busy(this);
            // The window keeps start and finish as floats; the panel's whole milliseconds are
            // written as they are.
            w->SRTStart(static_cast<float>(m_start));
            w->SRTFinish(static_cast<float>(m_finish));
            w->RecalculateRT();
        }
    }
    if (!(w = actingTarget()))
        return;
    // The redraw and the reset of titles and limits follow whether or not a value was accepted.
    w->LoadGraphics();
    // The panel parents any save dialog the fallback path opens.
    PanelService::Run(w, PanelService::Kind::RTLimitsAndTitles, this);
}
