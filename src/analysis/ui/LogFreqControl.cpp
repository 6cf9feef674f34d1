/*
 * Edits a window's logarithmic gating: gate time and type, seven octave-fraction flags, and four
 * psychoacoustic parameters behind an on/off switch. reload copies the window's values into
 * members and controls and adapts the panel to averaged windows. UpdatePsycControls keeps the
 * fractions and the parameter fields exclusive of each other according to the switch.
 * LogFreqUpdate_Click writes the flags and the gate, validates the parameter texts, writes the
 * parameters only if all of them pass, then recomputes and redraws.
 */
#include "analysis/ui/LogFreqControl.h"

#include "document/GraphWindow.h"
#include "document/Messages.h"
#include "document/Numbers.h"

#include <QCheckBox>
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

namespace {

// Fraction gives indexes into m_fractions in creation order. Psyc gives indexes into m_psycTexts
// and m_psycLabels.
enum Fraction { Half, Third, Fourth, Sixth, Eighth, Tenth, Twelfth };
enum Psyc { LFResolution, HFGate, ShelfLevel, ShelfTime };

} // namespace

// Codes 2 and 1 match what the check in ValidatePsycInputs returns for unparsable and for
// out-of-range text.
const QString LogFreqControl::NotNumericMessage =
    QStringLiteral(" Values entered for psycoacoustic response must be numeric and within range: code 2");
const QString LogFreqControl::OutOfRangeMessage =
    QStringLiteral(" Values entered for psycoacoustic response must be numeric and within range: code 1");

LogFreqControl::LogFreqControl(QWidget* parent) : GatingPanel(QStringLiteral("Frequency Response Gating "), 460, parent)
{
    setWindowTitle(QStringLiteral("Logarithmic Frequency Response Gating"));
    // A sizable tool window, kept out of the task bar.
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    m_label1 = new QLabel(QStringLiteral("Gate Time"), this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_slider = makeGateSlider(QStringLiteral("LogFreqSlider"), 20, 2000, QStringLiteral("Gate time adjustment"));
    m_gateText = makeGateText(QStringLiteral("LogGateText"), QStringLiteral("Gate Time"));
    m_combo = makeGateTypeCombo(QStringLiteral("LogFreqCombo"), &m_type);

    const std::array<std::pair<const char*, const char*>, 7> fractions{{{"onehalf", "1/2 Oct"},
                                                                        {"onethird", "1/3 Oct"},
                                                                        {"oneforth", "1/4 Oct"},
                                                                        {"OneSixth", "1/6 Oct"},
                                                                        {"OneEight", "1/8 Oct"},
                                                                        {"OneTenth", "1/10 Oct"},
                                                                        {"OneTwelfth", "1/12 Oct"}}};
    // Each pair gives the object name and then the caption, in Fraction order.
    for (std::size_t i = 0; i < fractions.size(); ++i) {
        m_fractions[i] = new QCheckBox(QString::fromLatin1(fractions[i].second), this);
        m_fractions[i]->setObjectName(QString::fromLatin1(fractions[i].first));
    }
    m_switch = new QCheckBox(QStringLiteral("PsycoAcoustic"), this);
    m_switch->setObjectName(QStringLiteral("PsycOnOffSwitch"));

    m_frame = new QGroupBox(QStringLiteral("PsycoAcoustic Paramers"), this);
    m_frame->setObjectName(QStringLiteral("Frame1"));
    const std::array<std::pair<const char*, const char*>, 4> psyc{
        {{"PsycLFResolutionText", " [Oct]  LF Resolution (0.333 -> 1)"},
         {"PsycGateTimeText", "[ms]  HF Gate Time (2 -> 20)"},
         {"PsycShelfLevelText", "[dB] Shelf Level (-20 -> + 20)"},
         {"PsycShelfTimeText", "[ms] Shelf Time ( 0 -> 50 )"}}};
    auto* psycGrid = new QGridLayout(m_frame);
    for (std::size_t i = 0; i < psyc.size(); ++i) {
        m_psycTexts[i] = new QLineEdit(m_frame);
        m_psycTexts[i]->setObjectName(QString::fromLatin1(psyc[i].first));
        m_psycTexts[i]->setMaximumWidth(70);
        m_psycLabels[i] = new QLabel(QString::fromLatin1(psyc[i].second), m_frame);
        // The labels are named Label4 to Label7.
        m_psycLabels[i]->setObjectName(QStringLiteral("Label%1").arg(i + 4));
        psycGrid->addWidget(m_psycTexts[i], static_cast<int>(i), 0);
        psycGrid->addWidget(m_psycLabels[i], static_cast<int>(i), 1);
    }

    QGridLayout* gate = makeGateGrid(m_label1, m_slider, m_gateText, m_combo);

    auto* fractionColumn = new QVBoxLayout;
    for (QCheckBox* b : m_fractions)
        fractionColumn->addWidget(b);
    auto* psycColumn = new QVBoxLayout;
    psycColumn->addWidget(m_switch);
    psycColumn->addWidget(m_frame);
    psycColumn->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addLayout(fractionColumn);
    middle->addLayout(psycColumn, 1);

    const ButtonRow buttons =
        makeButtonRow(QStringLiteral("LogFreqUpdate"), QStringLiteral("Recalculate with chosen parameters"), true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(gate);
    layout->addLayout(middle);
    layout->addLayout(buttons.layout);
    resize(5268 / 15, 4656 / 15);

    // The gate is kept as whole milliseconds: positions 20..2000 give 2..200 ms, and position 57
    // gives 5.7, which rounds to 6.
    connect(m_slider, &QSlider::valueChanged, this, [this](int p) {
        m_gate = Zyl::RoundHalfEven(p * 0.1);
        m_gateText->setText(PanelNumberText(m_gate));
    });
    connect(m_switch, &QCheckBox::toggled, this, &LogFreqControl::UpdatePsycControls);
    connect(buttons.update, &QPushButton::clicked, this, &LogFreqControl::LogFreqUpdate_Click);
}

void LogFreqControl::reload(MeasurementGraphWindow& w)
{
    // An averaged window disables the gate controls, relabels the time and enables every fraction
    // box, while the psychoacoustic switch and frame are hidden.
    const bool average = w.GetFileAverage() == 1;
    m_slider->setEnabled(!average);
    m_combo->setEnabled(!average);
    m_gateText->setEnabled(!average);
    m_label1->setText(average ? QStringLiteral("Aperature Time") : QStringLiteral("Gate Time"));
    if (average)
        for (QCheckBox* b : m_fractions)
            b->setEnabled(true);

    // The window's gate time is rounded to whole milliseconds, as the slider's is.
    m_gate = Zyl::RoundHalfEven(w.FLogGateTime());
    m_type = w.FLogGateType().toInt();
    const std::array<std::int32_t, 7> flags{w.FOnehalf(),  w.FOneThird(), w.FOneForth(),  w.FOneSixth(),
                                            w.FOneEight(), w.FOneTenth(), w.FOneTwelfth()};

    m_switch->setVisible(!average);
    m_frame->setVisible(!average);

    m_psycOnOff = w.FPsycOnOff();
    m_psycGate = w.FPsycGateTime();
    m_lfResolution = w.FPsycLFResolution();
    m_shelfLevel = w.FShelflevel();
    m_shelfTime = w.FShelfTime();
    // Each field shows the window's stored value. ValidatePsycInputs later reads the text, not
    // these members.
    m_psycTexts[LFResolution]->setText(PanelNumberText(m_lfResolution));
    m_psycTexts[HFGate]->setText(PanelNumberText(m_psycGate));
    m_psycTexts[ShelfLevel]->setText(PanelNumberText(m_shelfLevel));
    m_psycTexts[ShelfTime]->setText(PanelNumberText(m_shelfTime));
    // Setting the switch runs its rule when its state changes. An ordinary
    // window gets the rule in any case, as the panel's own gaining of the
    // focus on showing would give it: after an averaged window had enabled
    // the fractions, they follow the switch again.
    const bool wasOn = m_switch->isChecked();
    m_switch->setChecked(m_psycOnOff == 1);
    if (!average && wasOn == m_switch->isChecked())
        UpdatePsycControls();

    // The slider position is the gate times ten: a 6 ms gate gives 60.
    showGate(m_combo, m_type, m_gateText, PanelNumberText(m_gate), m_slider,
             Zyl::RoundHalfEven(static_cast<double>(m_gate) * 10.0));

    // Flags are applied after the switch rule, which unchecks every fraction when the switch is
    // on, so the boxes show the window's stored flags.
    for (std::size_t i = 0; i < flags.size(); ++i)
        m_fractions[i]->setChecked(flags[i] == 1);
}

void LogFreqControl::UpdatePsycControls()
{
    // When on, the fractions are disabled and unchecked and the parameter fields are enabled. When
    // off, the fractions are enabled with their states kept and the fields are disabled.
    const bool on = m_switch->isChecked();
    for (QCheckBox* b : m_fractions) {
        b->setEnabled(!on);
        if (on)
            b->setChecked(false);
    }
    m_frame->setEnabled(on);
    for (QLineEdit* t : m_psycTexts)
        t->setEnabled(on);
    for (QLabel* l : m_psycLabels)
        l->setEnabled(on);
}

std::int32_t LogFreqControl::ValidatePsycInputs()
{
    // Bounds compared as 32-bit floats: 0.333 itself is refused.
    const auto check = [](QLineEdit* box, double* v, auto inRange) -> int {
        // Unparsable text gives 2, parsed but out-of-range text gives 1, and accepted text gives
        // 0, so the if statements below can test the code directly.
        if (!ParsePanelNumber(box->text(), v))
            return 2;
        return inRange(*v) ? 0 : 1;
    };
    const auto fail = [](int code) {
        Zyl::ShowMessage(code == 2 ? NotNumericMessage : OutOfRangeMessage);
        return 0;
    };
    double v = 0.0;
    // Fields are checked in order, and the first failure ends validation with its message and a
    // return of 0. Members for fields already accepted keep their new values.
    if (int code = check(m_psycTexts[LFResolution], &v, [](double x) {
            const float f = static_cast<float>(x);
            return 0.333f < f && f < 1.0f;
        }))
        return fail(code);
    m_lfResolution = static_cast<float>(v);
    // For example, "2" passes because 2.0f exceeds 1.99f, while "1.99" becomes 1.99f and is
    // refused.
    if (int code = check(m_psycTexts[HFGate], &v, [](double x) {
            const float f = static_cast<float>(x);
            return 1.99f < f && f < 20.01f;
        }))
        return fail(code);
    m_psycGate = static_cast<float>(v);
    if (int code = check(m_psycTexts[ShelfLevel], &v, [](double x) {
            const float f = static_cast<float>(x);
            return -20.1f < f && f < 20.0f;
        }))
        return fail(code);
    m_shelfLevel = static_cast<float>(v);
    if (int code = check(m_psycTexts[ShelfTime], &v, [](double x) {
            // The range test uses the rounded value, so "50.4" passes.
            const std::int32_t ms = Zyl::RoundHalfEven(x);
            return ms >= 0 && ms <= 50;
        }))
        return fail(code);
    // The stored and shown value is the rounded whole number: "50.4" becomes 50 and the field is
    // rewritten.
    m_shelfTime = Zyl::RoundHalfEven(v);
    m_psycTexts[ShelfTime]->setText(PanelNumberText(m_shelfTime));
    return 1;
}

void LogFreqControl::LogFreqUpdate_Click()
{
    MeasurementGraphWindow* w = actingTarget();
    if (!w)
        return;
    const BusyPointer busy(this);
    auto flag = [this](Fraction f) { return m_fractions[f]->isChecked() ? 1 : 0; };
    // The fraction flags and the gate are written before validation, so they take effect even when
    // the psychoacoustic fields are refused.
    m_psycOnOff = m_switch->isChecked() ? 1 : 0;
    w->SetOneHalf(flag(Half));
    w->SetOneThird(flag(Third));
    w->SetOneForth(flag(Fourth));
    w->SetOneEight(flag(Eighth));
    w->SetOneSixth(flag(Sixth));
    w->SetOneTenth(flag(Tenth));
    w->SetOneTwelfth(flag(Twelfth));
    w->SLogGateTime(static_cast<float>(m_gate));
    w->SLogGateType(m_type);
    // The parameters and the on/off state are written only when all four fields pass. On a failure
    // none of them is written, but the view is still recomputed.
    if (ValidatePsycInputs() == 1) {
        // The window is looked up again after validation, which may have shown a message, and
        // again before recalculating. If none remains, nothing more is written or recomputed.
        if (!(w = actingTarget()))
            return;
        w->SetPsycGateTime(m_psycGate);
        w->SetPsycLFResolution(m_lfResolution);
        w->SetShelfTime(m_shelfTime);
        w->SetShelfLevel(m_shelfLevel);
        w->SetPsycOnOff(m_psycOnOff);
    }
    if (!(w = actingTarget()))
        return;
    w->RecalcLog();
    w->LoadGraphics();
}
