/*
 * Builds and runs the axis-limits dialog of a graph window. The constructor lays out two level
 * boxes, a range list and a log check box, and connects them to the click handlers. Each show that
 * is not spontaneous binds the dialog to the active measurement window, and reload copies that
 * window's limits into the controls and the member fields. The list and the check box change only
 * the member fields. Command1_Click checks the boxes with ReadLimit, hands all four limits and the
 * log flag to the target in one SetAxisLimits call, redraws the target and reloads.
 */
#include "display/ui/CoOrdinates.h"

#include "document/GraphWindow.h"
#include "document/ViewTable.h"
#include "document/Messages.h"
#include "document/Module1Services.h"
#include "document/Numbers.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QShowEvent>
#include <QSignalBlocker>

#include <cmath>
#include <limits>

namespace {

// Frequency ranges in Hz, offered for every view whose axis ranges are neither impulse nor
// energy-time, and for a view code the table does not know.
constexpr CoOrdinates::AxisRange FrequencyRanges[] = {
    {"2 Hz - 200 Hz", 2, 200},       {"20 Hz - 200 Hz", 20, 200},   {"20 Hz - 2 KHz", 20, 2000},
    {"20 Hz - 20 KHz", 20, 20000},   {"200 Hz - 2 KHz", 200, 2000}, {"200 Hz - 20 KHz", 200, 20000},
    {"2 KHz - 20 KHz", 2000, 20000}, {"10 Hz - 100 Hz", 10, 100},   {"10 Hz - 1 KHz", 10, 1000},
    {"10 Hz - 10 KHz", 10, 10000},   {"100 Hz - 1 KHz", 100, 1000}, {"100 Hz - 10 KHz", 100, 10000},
    {"1 KHz - 10 KHz", 1000, 10000},
};

// Which factors list an impulse range: the short ranges only suit full
// range data, the long ones only data that spans that long (factor 1 or
// a down-sampled low-frequency window); a factor of 0 is an unset window.
struct ImpulseRange {
    CoOrdinates::AxisRange range;
    bool zero, one, above;
};
// Impulse ranges in ms. The three flags say whether a range is listed for factor 0, for factor 1
// and for any factor above 1. Factor 0 lists the first four ranges, factor 1 lists all seven, and
// factor 4 lists -2..20 and the three -25 ms ranges.
constexpr ImpulseRange ImpulseRanges[] = {
    {{"-1 ms -> 2 ms", -1, 2}, true, true, false},         {{"-2 ms -> 5 ms", -2, 5}, true, true, false},
    {{"-2 ms -> 10 ms", -2, 10}, true, true, false},       {{"-2 ms -> 20 ms", -2, 20}, true, true, true},
    {{"-25 ms -> 100 ms", -25, 100}, false, true, true},   {{"-25 ms -> 500 ms", -25, 500}, false, true, true},
    {{"-25 ms -> 1000 ms", -25, 1000}, false, true, true},
};

// Energy-time ranges in ms, listed whatever the down-sample factor is.
constexpr CoOrdinates::AxisRange EnergyTimeRanges[] = {
    {"-5 ms -> 20 ms", -5, 20},     {"-5 ms -> 50 ms", -5, 50},   {"-50 ms -> 50 ms", -50, 50},
    {"-5 ms -> 100 ms", -5, 100},   {"-5 ms -> 200 ms", -5, 200}, {"-5 ms -> 500 ms", -5, 500},
    {"-5 ms -> 1000 ms", -5, 1000},
};

using Zyl::AxisRanges;
using Zyl::FindView;
using Zyl::ViewInfo;

// `typed`: the refused text, whose ',' for the decimal point is said.
void ShowRefusal(const QString& text, const QString& typed = {})
{
    // Refusals about range or order pass no typed text, so they carry no decimal-point hint.
    Zyl::ShowError(text, Module1::DecimalPointHint(typed));
}

} // namespace

std::vector<CoOrdinates::AxisRange> CoOrdinates::RangesFor(std::int32_t graphShown, std::int32_t downSampleFactor)
{
    std::vector<AxisRange> out;
    const ViewInfo* view = FindView(graphShown);
    // A view code missing from the view table falls back to the frequency ranges.
    const AxisRanges ranges = view ? view->axisRanges : AxisRanges::Frequency;
    if (ranges == AxisRanges::Impulse) {
        for (const ImpulseRange& r : ImpulseRanges) {
            // A negative factor matches none of the flags, so the impulse list comes out empty.
            const bool listed = downSampleFactor == 0   ? r.zero
                                : downSampleFactor == 1 ? r.one
                                : downSampleFactor > 1  ? r.above
                                                        : false;
            if (listed)
                out.push_back(r.range);
        }
    } else if (ranges == AxisRanges::EnergyTime) {
        out.assign(std::begin(EnergyTimeRanges), std::end(EnergyTimeRanges));
    } else {
        out.assign(std::begin(FrequencyRanges), std::end(FrequencyRanges));
    }
    return out;
}

std::optional<std::int16_t> CoOrdinates::ReadLimit(const QString& text, bool* overflow)
{
    if (overflow)
        *overflow = false;
    const std::optional<double> v = Module1::ReadNumber(text);
    if (!v)
        return std::nullopt;
    // Rounding comes before the range test. 32767.4 becomes 32767 and passes, while 32767.5 rounds
    // half to even to 32768 and is reported as overflow.
    const double r = Zyl::RoundHalfEvenD(*v);
    if (r < std::numeric_limits<std::int16_t>::min() || r > std::numeric_limits<std::int16_t>::max()) {
        if (overflow)
            *overflow = true;
        return std::nullopt;
    }
    return static_cast<std::int16_t>(r);
}

CoOrdinates::CoOrdinates(QWidget* parent) : ToolWindow(parent)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Co-Ordinate Axis Limits"));
    setFixedSize(270, 280);

    auto* layout = new QVBoxLayout(this);
    auto* label5 = new QLabel(QStringLiteral("Vertical Limits"), this);
    label5->setObjectName(QStringLiteral("Label5"));
    layout->addWidget(label5);

    auto* boxes = new QGridLayout;
    auto* label1 = new QLabel(QStringLiteral("Min"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    m_text1 = new QLineEdit(this);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setToolTip(QStringLiteral("Minimum level shown on graphics"));
    auto* label2 = new QLabel(QStringLiteral("Max"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    m_text2 = new QLineEdit(this);
    m_text2->setObjectName(QStringLiteral("Text2"));
    m_text2->setToolTip(QStringLiteral("Maximum level displayed on graphics"));
    boxes->addWidget(label1, 0, 0);
    boxes->addWidget(m_text1, 0, 1);
    boxes->addWidget(label2, 1, 0);
    boxes->addWidget(m_text2, 1, 1);
    layout->addLayout(boxes);

    auto* label6 = new QLabel(QStringLiteral("Horizontal Limits"), this);
    label6->setObjectName(QStringLiteral("Label6"));
    layout->addWidget(label6);
    m_list1 = new QListWidget(this);
    m_list1->setObjectName(QStringLiteral("List1"));
    layout->addWidget(m_list1);

    m_logBut = new QCheckBox(QStringLiteral("Log"), this);
    m_logBut->setObjectName(QStringLiteral("LogBut"));
    layout->addWidget(m_logBut);
    layout->addStretch();

    auto* buttons = new QHBoxLayout;
    m_command1 = new QPushButton(QStringLiteral("Update"), this);
    m_command1->setObjectName(QStringLiteral("Command1"));
    m_command1->setToolTip(QStringLiteral("Update graph with new parameters"));
    m_command1->setAutoDefault(false);
    m_command2 = new QPushButton(QStringLiteral("Close"), this);
    m_command2->setObjectName(QStringLiteral("Command2"));
    m_command2->setAutoDefault(false);
    buttons->addWidget(m_command1);
    buttons->addWidget(m_command2);
    layout->addLayout(buttons);

    connect(m_list1, &QListWidget::currentRowChanged, this, &CoOrdinates::List1_Click);
    connect(m_logBut, &QCheckBox::clicked, this, &CoOrdinates::LogBut_Click);
    connect(m_command1, &QPushButton::clicked, this, &CoOrdinates::Command1_Click);
    connect(m_command2, &QPushButton::clicked, this, &CoOrdinates::Command2_Click);
}

void CoOrdinates::onLoad()
{
    // The list takes a quarter of the dialog's fixed height: 280 / 4 = 70.
    m_list1->setFixedHeight(height() / 4);
}

void CoOrdinates::showEvent(QShowEvent* event)
{
    // A show by the window system (restoring the desktop) is no new use.
    if (!event->spontaneous())
        attachToActiveWindow();
    ToolWindow::showEvent(event);
}

void CoOrdinates::attachToActiveWindow()
{
    // The target is taken once per show, so activating another window later does not move the
    // dialog to it.
    m_target = Module1::ActiveMeasurementWindow;
    m_targetGone.watch(m_target.object(), this, [this] { hide(); });
    reload();
}

void CoOrdinates::reload()
{
    setWindowTitle(modGetFNam::GetFileName(Module1::ActiveWindowCaption) + QStringLiteral(" - ") +
                   QStringLiteral("Graph Limits "));
    GraphWindow* w = m_target.graph();
    // Blocking the list's signals keeps List1_Click from running while the list is rebuilt, so
    // m_lowerX and m_upperX keep the values loaded from the window.
    const QSignalBlocker block(m_list1);
    m_list1->clear();
    m_ranges.clear();
    // With no target the boxes empty and the list stays empty, while the stored limits keep their
    // last values.
    if (!w) {
        m_text1->clear();
        m_text2->clear();
        m_logBut->hide();
        return;
    }
    m_lowerX = w->LowerX();
    m_upperX = w->UpperX();
    m_lowerY = w->LowerY();
    m_upperY = w->UpperY();
    m_text1->setText(QString::fromLatin1(Zyl::NumberText(m_lowerY)));
    m_text2->setText(QString::fromLatin1(Zyl::NumberText(m_upperY)));
    m_downSampleFactor = w->GetDownSampleFactor();

    const std::int32_t view = w->GraphShown();
    m_ranges = RangesFor(view, m_downSampleFactor);
    int selected = -1;
    for (std::size_t i = 0; i < m_ranges.size(); ++i) {
        m_list1->addItem(QString::fromLatin1(m_ranges[i].text));
        // Only the first entry whose limits equal the window's exactly is selected. A window at
        // 30..300 Hz matches no row, so no row is selected, and Update then passes 30..300 on
        // unchanged.
        if (selected < 0 && m_ranges[i].lower == m_lowerX && m_ranges[i].upper == m_upperX)
            selected = static_cast<int>(i);
    }
    m_list1->setCurrentRow(selected);
    if (selected < 0)
        m_list1->clearSelection();

    const ViewInfo* row = FindView(view);
    // The box shows only for views flagged logSwitch. For the other views m_log keeps its earlier
    // value, and Update still passes that value on.
    if (row && row->logSwitch) {
        m_log = w->GetLog();
        m_logBut->setChecked(m_log == -1);
        m_logBut->show();
    } else {
        m_logBut->hide();
    }
}

void CoOrdinates::List1_Click(int row)
{
    // Row -1 comes from a list with no current row; ignoring it keeps the last horizontal limits.
    if (row < 0 || row >= static_cast<int>(m_ranges.size()))
        return;
    m_lowerX = m_ranges[static_cast<std::size_t>(row)].lower;
    m_upperX = m_ranges[static_cast<std::size_t>(row)].upper;
}

void CoOrdinates::LogBut_Click()
{
    m_log = m_logBut->isChecked() ? -1 : 0;
}

void CoOrdinates::Command1_Click()
{
    GraphWindow* w = m_target.graph();
    if (!w) {
        hide();
        return;
    }
    // The text of this message matches MinimumLimit and MaximumLimit.
    const QString outOfRange = QStringLiteral("Numerical Input must be between -180 & 3000");
    bool maxOverflow = false;
    bool minOverflow = false;
    // The maximum is read and checked before the minimum, so when both boxes hold no number only
    // the maximum's message shows.
    const std::optional<std::int16_t> maximum = ReadLimit(m_text2->text(), &maxOverflow);
    if (!maximum && !maxOverflow) {
        ShowRefusal(QStringLiteral("Maximum Must have numerical input"), m_text2->text());
        return;
    }
    const std::optional<std::int16_t> minimum = ReadLimit(m_text1->text(), &minOverflow);
    if (!minimum && !minOverflow) {
        ShowRefusal(QStringLiteral("Minimum must have numerical input"), m_text1->text());
        return;
    }
    // A number too large for a 16-bit limit is out of the accepted range
    // as much as 3001 is; it gets the same message.
    if (maxOverflow || minOverflow) {
        ShowRefusal(outOfRange);
        return;
    }
    // Order is checked before the -180..3000 range. A minimum of 5000 and a maximum of 4000
    // therefore get the order message, not the range message.
    if (*minimum >= *maximum) {
        ShowRefusal(QStringLiteral("Maximum must be larger than minimum"));
        return;
    }
    if (*minimum > MaximumLimit || *minimum < MinimumLimit || *maximum > MaximumLimit || *maximum < MinimumLimit) {
        ShowRefusal(outOfRange);
        return;
    }

    m_lowerY = *minimum;
    m_upperY = *maximum;
    // The horizontal limits passed here are whatever the list click or the last reload left in the
    // fields.
    w->SetAxisLimits(m_lowerX, m_upperX, m_lowerY, m_upperY, m_log == -1);
    const std::int32_t view = w->GraphShown();
    // A waterfall view is rebuilt through LoadGraphics; any other view is only refreshed.
    if (Zyl::IsWaterfallView(view))
        w->LoadGraphics();
    else
        w->RefreshGraph();
    // Show what the window took (12.5 became 12; the phase view keeps its
    // own vertical limits).
    reload();
}

void CoOrdinates::Command2_Click()
{
    // Edits that were not applied are not kept: the next show runs reload again and puts back the
    // window's limits.
    hide();
    if (GraphWindow* w = m_target.graph()) {
        w->LoadGraphics();
        w->focusPicture1();
    }
}
