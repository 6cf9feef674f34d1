/*
 * Builds the controls both waterfall panels share from a Design and moves values between those
 * controls and the window the panel acts on. Slider moves and list clicks only change the working
 * values m_gate, m_span and m_type. reload fills those values from the window's stored settings,
 * snapped to slider positions. Update writes them back and recomputes, and Close and Help set the
 * done flag. Every window accessor here uses the low-frequency members for LowFrequency and the
 * high-frequency members otherwise.
 */
#include "display/ui/WaterfallPanel.h"

#include "document/GraphWindow.h"
#include "document/MeasurementDocument.h"
#include "document/Numbers.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kHelpContext = 1000;
// Twips per pixel at 96 dpi.
constexpr int kTwipsPerPixel = 15;

// Unparsable text reads as 0, which positionOf then clamps to the slider's lowest position, e.g.
// 0.2 ms for the high-frequency gate.
float parsed(const QString& text)
{
    double v = 0.0;
    return ParsePanelNumber(text, &v) ? static_cast<float>(v) : 0.0f;
}

} // namespace

WaterfallPanel::WaterfallPanel(const Design& design, QWidget* parent)
    : GatingPanel(design.caption, kHelpContext, parent), m_design(design)
{
    setWindowTitle(design.designCaption);
    // A resizable design gets an explicit dialog frame with title bar, system menu and close
    // button; otherwise the window flags are left as they are.
    if (!design.fixedFrame)
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    auto makeSlider = [this](const QString& name, const SliderScale& scale) {
        auto* s = new QSlider(Qt::Horizontal, this);
        s->setObjectName(name);
        s->setRange(scale.minimum, scale.maximum);
        // Set before the valueChanged connections below exist, so m_gate and m_span stay 0 until
        // reload or a user move.
        s->setValue(scale.minimum);
        return s;
    };
    auto makeText = [this](const QString& name) {
        auto* t = new QLineEdit(this);
        t->setObjectName(name);
        t->setReadOnly(true);
        t->setEnabled(m_design.textBoxesEnabled);
        // 600 twips at 15 per pixel caps the box at 40 pixels.
        t->setMaximumWidth(600 / kTwipsPerPixel);
        return t;
    };
    m_gateSlider = makeSlider(QStringLiteral("GateTime"), design.gate);
    m_gateText = makeText(QStringLiteral("GateTimeText"));
    m_spanSlider = makeSlider(QStringLiteral("TimeSpanSlider"), design.span);
    m_spanText = makeText(QStringLiteral("TimeSpan"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("TDLFList"));
    // Tall enough for every gate type without scrolling: a fixed fraction of
    // the panel left only two rows on screen.
    {
        // The list is filled only to measure a row, with signals blocked, and is cleared again so
        // it stays empty until reload fills it.
        const QSignalBlocker block(m_list);
        m_list->addItems(GateTypeList::Entries());
        // Rows times row height plus the frame on both sides; e.g. six rows of 17 pixels and a 1
        // pixel frame give 104 pixels.
        m_list->setFixedHeight(m_list->sizeHintForRow(0) * m_list->count() + 2 * m_list->frameWidth());
        m_list->clear();
    }

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Gate Time"), this), 0, 0, 1, 2);
    grid->addWidget(m_gateSlider, 1, 0);
    grid->addWidget(m_gateText, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("ms"), this), 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Window Truncation"), this), 2, 0, 1, 3);
    grid->addWidget(m_list, 3, 0);
    grid->addWidget(new QLabel(QStringLiteral("Time Span"), this), 4, 0, 1, 3);
    grid->addWidget(m_spanSlider, 5, 0);
    grid->addWidget(m_spanText, 5, 1);
    grid->addWidget(new QLabel(QStringLiteral("ms"), this), 5, 2);

    auto* update = makeButton(QStringLiteral("UpDateBut"), QStringLiteral("Update"));
    auto* close = makeButton(QStringLiteral("Close"), QStringLiteral("Close"));
    auto* help = makeButton(QStringLiteral("Help"), QStringLiteral("Help"));
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(update);
    buttons->addWidget(close);
    buttons->addWidget(help);
    buttons->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(buttons);
    if (design.fixedFrame)
        layout->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(4656 / kTwipsPerPixel);

    // Slider moves and list clicks change the working values only.
    connect(m_gateSlider, &QSlider::valueChanged, this, [this](int p) {
        // Position times step, e.g. low-frequency position 10 gives 100 ms and high-frequency
        // position 25 gives 2.5 ms; the text box follows.
        m_gate = static_cast<float>(p * m_design.gate.step);
        m_gateText->setText(PanelNumberText(m_gate));
    });
    connect(m_spanSlider, &QSlider::valueChanged, this, [this](int p) {
        m_span = static_cast<float>(p * m_design.span.step);
        m_spanText->setText(PanelNumberText(m_span));
    });
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // A click that hits no item changes nothing; otherwise the code is looked up from the
        // clicked entry's text.
        if (item)
            m_type = GateTypeList::CodeOf(item->text());
    });
    connect(update, &QPushButton::clicked, this, &WaterfallPanel::UpDateBut_Click);
    connect(close, &QPushButton::clicked, this, &WaterfallPanel::Close_Click);
    connect(help, &QPushButton::clicked, this, &WaterfallPanel::Help_Click);
}

int WaterfallPanel::positionOf(const SliderScale& scale, float value)
{
    // E.g. a high-frequency gate of 0.25 ms gives 2.5, which rounds to 2 and shows 0.2 ms; a
    // low-frequency gate of 250 ms gives 25, clamped to 20, which shows 200 ms.
    const std::int32_t p = Zyl::RoundHalfEven(static_cast<double>(value) * scale.positionFactor);
    return std::clamp<std::int32_t>(p, scale.minimum, scale.maximum);
}

WaterfallPanel::Settings WaterfallPanel::readSettings(MeasurementGraphWindow& w) const
{
    // The gate type is stored as text as well; it is parsed as a number and cut toward zero by the
    // cast, so unparsable text gives code 0.
    if (m_design.kind == Analysis::WaterfallKind::LowFrequency)
        return {parsed(w.GetLFTDGateTime()), static_cast<std::int32_t>(parsed(w.GetLFTDGateType())),
                parsed(w.GetLFTDTimeSpan())};
    return {parsed(w.GetCSDTDGateTime()), static_cast<std::int32_t>(parsed(w.GetCSDTDGateType())),
            parsed(w.GetCSDTDTimeSpan())};
}

void WaterfallPanel::writeSettings(MeasurementGraphWindow& w) const
{
    if (m_design.kind == Analysis::WaterfallKind::LowFrequency) {
        w.SetLFTDGateTime(m_gate);
        w.SetLFTDGateType(m_type);
        w.SetLFTDTimeSpan(m_span);
    } else {
        w.SetCSDTDGateTime(m_gate);
        w.SetCSDTDGateType(m_type);
        w.SetCSDTDTimeSpan(m_span);
    }
}

std::int32_t WaterfallPanel::doneFlag(MeasurementGraphWindow& w) const
{
    // The low-frequency flag arrives as text and is parsed, with unparsable text reading as 0; the
    // high-frequency flag is already an integer.
    if (m_design.kind == Analysis::WaterfallKind::LowFrequency)
        return static_cast<std::int32_t>(parsed(w.GETTDLFDone()));
    return w.GetTDCSDDone();
}

void WaterfallPanel::setDoneFlag(MeasurementGraphWindow& w, std::int32_t flag) const
{
    if (m_design.kind == Analysis::WaterfallKind::LowFrequency)
        w.SetTDLFDone(flag);
    else
        w.SetTDCSDDone(flag);
}

void WaterfallPanel::reload(MeasurementGraphWindow& w)
{
    // Loading the panel never changes the flag: it is read first and
    // written back last.
    const std::int32_t done = doneFlag(w);
    const Settings s = readSettings(w);
    // Kept as read even when no list entry matches, so Update writes the stored code back unless
    // an entry is clicked.
    m_type = s.type;

    // Through the sliders' own handling, so a stored value off the grid or
    // out of range becomes the value of the nearest position.
    const int gatePosition = positionOf(m_design.gate, s.gate);
    const int spanPosition = positionOf(m_design.span, s.span);
    m_gateSlider->setValue(gatePosition);
    m_spanSlider->setValue(spanPosition);
    // Set directly as well: setValue emits no valueChanged when the slider already sits at that
    // position, as on a second reload of the same settings.
    m_gate = static_cast<float>(gatePosition * m_design.gate.step);
    m_span = static_cast<float>(spanPosition * m_design.span.step);
    m_gateText->setText(PanelNumberText(m_gate));
    m_spanText->setText(PanelNumberText(m_span));

    {
        const QSignalBlocker block(m_list);
        m_list->clear();
        m_list->addItems(GateTypeList::Entries());
        // A code with no entry gives row -1, and the list is then left with nothing selected.
        const int row = static_cast<int>(GateTypeList::Entries().indexOf(GateTypeList::EntryOf(m_type)));
        m_list->setCurrentRow(row);
        if (row < 0)
            m_list->clearSelection();
    }
    setDoneFlag(w, done);
}

void WaterfallPanel::UpDateBut_Click()
{
    MeasurementGraphWindow* w = actingTarget();
    if (!w)
        return;
    const BusyPointer busy(this);
    // Every Update recomputes, changed settings or not.
    setDoneFlag(*w, 0);
    writeSettings(*w);
    // Only a MeasurementDocumentWindow has a document to recompute from; any other graph window
    // still stores the settings and redraws.
    if (auto* documentWindow = dynamic_cast<MeasurementDocumentWindow*>(w))
        Analysis::RecalculateTDGraphics(documentWindow->document(), m_design.kind);
    w->LoadGraphics();
}

void WaterfallPanel::Close_Click()
{
    // target() is read before closePanel. With flagBeforeHide the flag is set before closing.
    // Otherwise it is set afterwards, and only if the panel still has a target once closed.
    MeasurementGraphWindow* w = target();
    if (w && m_design.flagBeforeHide)
        setDoneFlag(*w, 1);
    closePanel(false);
    if (w && !m_design.flagBeforeHide && target())
        setDoneFlag(*w, 1);
}

void WaterfallPanel::Help_Click()
{
    if (MeasurementGraphWindow* w = actingTarget())
        setDoneFlag(*w, 1);
    showHelp();
}
