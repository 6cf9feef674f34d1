/*
 * Implements the shared base of the gating panels: the target window, its reload, the control and
 * button factories, the gate-type codes and the panels' number text. A program show of the panel
 * runs retarget, which attaches the panel to the active measurement window, sets the caption and
 * calls the subclass's reload. Handlers then ask actingTarget, so once the target is gone they act
 * on nothing and the panel hides. All factories make children of the panel, and the loaders block
 * signals so that showing loaded values never runs the handlers that write them back.
 */
#include "ui/GatingPanel.h"

#include "document/ContextIDs.h"
#include "document/GraphWindow.h"
#include "document/MeasurementDocument.h"
#include "document/Module1Services.h"
#include "document/Module1State.h"
#include "document/Numbers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSlider>

#include <cmath>

// --- gate-type list ----------------------------------------------------------

namespace GateTypeList {

const QStringList& Entries()
{
    // Display order of the list; CodeOf keeps the separate order that fixes the codes.
    static const QStringList entries{QStringLiteral("Hanning"),         QStringLiteral("Hamming"),
                                     QStringLiteral("Bartlett"),        QStringLiteral("Blackman"),
                                     QStringLiteral("Blackman-Harris"), QStringLiteral("Rectangular")};
    return entries;
}

// Codes by entry text: the list's order is not the codes' order (the first
// entry, "Hanning", is code 2).
std::int32_t CodeOf(const QString& entry)
{
    // A code is the position in this list plus one: "Hanning" sits at index 1 and gets 2; any
    // unlisted text gives indexOf -1 and so code 0.
    static const QStringList byCode{QStringLiteral("Hamming"),         QStringLiteral("Hanning"),
                                    QStringLiteral("Bartlett"),        QStringLiteral("Blackman"),
                                    QStringLiteral("Blackman-Harris"), QStringLiteral("Rectangular")};
    const qsizetype i = byCode.indexOf(entry);
    return i < 0 ? 0 : static_cast<std::int32_t>(i + 1);
}

QString EntryOf(std::int32_t code)
{
    // Linear search through CodeOf, so code 4 yields "Blackman"; 0, a negative code or any code
    // above 6 matches no entry and gives the empty string.
    for (const QString& e : Entries())
        if (CodeOf(e) == code)
            return e;
    return {};
}

} // namespace GateTypeList

// --- the panel -----------------------------------------------------------------

GatingPanel::GatingPanel(const QString& captionText, int helpContext, QWidget* parent)
    : ToolWindow(parent), m_captionText(captionText), m_helpContext(helpContext)
{
    // A fixed dialog frame without minimise and maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
}

MeasurementGraphWindow* GatingPanel::target() const
{
    // The raw m_target is trusted only while the QPointer to its object is alive, so target() is
    // nullptr as soon as that object is destroyed, even before targetGone runs.
    return m_targetObject ? m_target : nullptr;
}

void GatingPanel::attach(QObject* object, GraphWindow* window)
{
    // The same object and window again keep the current binding; a null object always falls
    // through and clears the binding.
    if (object == m_targetObject.data() && dynamic_cast<MeasurementGraphWindow*>(window) == m_target && object)
        return;
    m_targetObject = object;
    // The cast gives nullptr for a window that is not a measurement window, so an overlay leaves
    // the panel with an object but no target.
    m_target = object ? dynamic_cast<MeasurementGraphWindow*>(window) : nullptr;
    m_targetGone.watch(object, this, [this] { targetGone(); });
}

void GatingPanel::targetGone()
{
    m_target = nullptr;
    m_targetObject = nullptr;
    hide();
}

void GatingPanel::retarget()
{
    // The window active at this moment becomes the target; later activations do not change it
    // until the panel is shown again or this is called.
    attach(Module1::ActiveMeasurementWindow.object(), Module1::ActiveMeasurementWindow.graph());
    MeasurementGraphWindow* w = target();
    if (!w) {
        // Hiding from inside the show would leave a modal exec() waiting;
        // a queued hide ends it.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Checked again when the queued call runs, since a target may have been attached
                // meanwhile.
                if (!target())
                    hide();
            },
            Qt::QueuedConnection);
        return;
    }
    // The caption is set before reload, as reload expects: the file name, then the separator (" -
    // " unless the panel set its own), then the panel's caption text.
    setWindowTitle(modGetFNam::GetFileName(Module1::ActiveWindowCaption) + m_separator + m_captionText);
    reload(*w);
}

void GatingPanel::showEvent(QShowEvent* event)
{
    // A spontaneous show (the desktop restoring the panel) is a repaint,
    // not a new showing: the user's edits stay.
    if (!event->spontaneous())
        retarget();
    ToolWindow::showEvent(event);
}

MeasurementGraphWindow* GatingPanel::actingTarget()
{
    MeasurementGraphWindow* w = target();
    if (!w)
        hide();
    return w;
}

void GatingPanel::closePanel(bool redraw)
{
    MeasurementGraphWindow* w = target();
    hide();
    if (!w)
        return;
    if (redraw)
        w->LoadGraphics();
    // Hiding comes first, so a modal exec() has ended before the graph is redrawn and the plot
    // takes the focus; without a target the panel only hides.
    w->focusPicture1();
}

void GatingPanel::showHelp()
{
    ContextIDs::ShowHelpContext(m_helpContext);
}

QPushButton* GatingPanel::makeButton(const QString& name, const QString& text, const QString& toolTip)
{
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    // Without auto-default a button does not become the default, so Return in a text box does not
    // click it.
    b->setAutoDefault(false);
    if (!toolTip.isEmpty())
        b->setToolTip(toolTip);
    return b;
}

QComboBox* GatingPanel::makeGateTypeCombo(const QString& name, std::int32_t* type)
{
    auto* c = new QComboBox(this);
    c->setObjectName(name);
    // Index -1 (an emptied list) writes nothing; `type` must stay valid as long as the combo box
    // exists, since the lambda writes through it.
    connect(c, &QComboBox::currentIndexChanged, this, [c, type](int i) {
        if (i >= 0)
            *type = GateTypeList::CodeOf(c->itemText(i));
    });
    return c;
}

QSlider* GatingPanel::makeGateSlider(const QString& name, int minimum, int maximum, const QString& toolTip)
{
    auto* s = new QSlider(Qt::Horizontal, this);
    s->setObjectName(name);
    s->setRange(minimum, maximum);
    s->setToolTip(toolTip);
    return s;
}

QLineEdit* GatingPanel::makeGateText(const QString& name, const QString& toolTip)
{
    auto* t = new QLineEdit(this);
    t->setObjectName(name);
    t->setReadOnly(true);
    t->setEnabled(false);
    t->setToolTip(toolTip);
    t->setMaximumWidth(60);
    return t;
}

void GatingPanel::addGateTimeRow(QGridLayout* grid, QWidget* label, QSlider* slider, QLineEdit* text, int sliderColumns)
{
    // Columns: label 0, slider from 1 across sliderColumns, time box at 1 + sliderColumns, "ms"
    // after it; with one slider column the box is column 2 and "ms" column 3.
    grid->addWidget(label, 0, 0);
    grid->addWidget(slider, 0, 1, 1, sliderColumns);
    grid->addWidget(text, 0, 1 + sliderColumns);
    grid->addWidget(new QLabel(QStringLiteral("ms"), this), 0, 2 + sliderColumns);
}

QGridLayout* GatingPanel::makeGateGrid(QWidget* label, QSlider* slider, QLineEdit* text, QComboBox* gateType)
{
    auto* grid = new QGridLayout;
    addGateTimeRow(grid, label, slider, text, 1);
    grid->addWidget(new QLabel(QStringLiteral("Gate Truncation"), this), 1, 0);
    // Spans columns 1 to 3, under slider, box and "ms" of the one-column row above.
    grid->addWidget(gateType, 1, 1, 1, 3);
    return grid;
}

void GatingPanel::showGate(QComboBox* gateType, std::int32_t type, QLineEdit* text, const QString& time,
                           QSlider* slider, int position)
{
    fillGateTypes(gateType, type);
    text->setText(time);
    // Only the slider is blocked, so setting its position does not run its value handler.
    const QSignalBlocker block(slider);
    slider->setValue(position);
}

GatingPanel::ButtonRow GatingPanel::makeButtonRow(const QString& updateName, const QString& updateToolTip,
                                                  bool redrawOnClose, const QString& extraName,
                                                  const QString& extraText, const QString& extraToolTip)
{
    // Update is made first and Help last, which gives the tab order; extra stays nullptr unless an
    // extra name is given.
    ButtonRow row{new QHBoxLayout, makeButton(updateName, QStringLiteral("Update"), updateToolTip), nullptr};
    auto* close = makeButton(QStringLiteral("Close"), QStringLiteral("Close"));
    if (!extraName.isEmpty())
        row.extra = makeButton(extraName, extraText, extraToolTip);
    auto* help = makeButton(QStringLiteral("Help"), QStringLiteral("Help"));
    row.layout->addWidget(row.update);
    row.layout->addWidget(close);
    if (row.extra)
        row.layout->addWidget(row.extra);
    row.layout->addWidget(help);
    connect(close, &QPushButton::clicked, this, [this, redrawOnClose] { closePanel(redrawOnClose); });
    connect(help, &QPushButton::clicked, this, &GatingPanel::showHelp);
    return row;
}

void GatingPanel::fillGateTypes(QComboBox* combo, std::int32_t code)
{
    // A code without an entry gives the empty string, whose indexOf is -1, so the list is left
    // with nothing selected.
    fillList(combo, GateTypeList::Entries(),
             static_cast<int>(GateTypeList::Entries().indexOf(GateTypeList::EntryOf(code))));
}

void GatingPanel::fillList(QComboBox* combo, const QStringList& entries, int selected)
{
    // The blocker covers clear, addItems and setCurrentIndex, so no currentIndexChanged reaches
    // the handler and no code is written by loading.
    const QSignalBlocker block(combo);
    combo->clear();
    combo->addItems(entries);
    combo->setCurrentIndex(selected);
}

GatingPanel::BusyPointer::BusyPointer(QWidget* panel) : m_panel(panel)
{
    // The pointer is kept raw and used again in the destructor, so the panel must outlive this
    // object.
    m_panel->setCursor(Qt::WaitCursor);
}

GatingPanel::BusyPointer::~BusyPointer()
{
    m_panel->unsetCursor();
}

// --- numbers -------------------------------------------------------------------

QString PanelNumberText(float v)
{
    return QString::fromStdString(Zyl::NumberText(v));
}

QString PanelNumberText(std::int32_t v)
{
    return QString::fromStdString(Zyl::NumberText(v));
}

bool ParsePanelNumber(const QString& text, double* value)
{
    // *value is written only on success; a failed read leaves it as it was.
    const std::optional<double> v = Module1::ReadNumber(text);
    if (!v)
        return false;
    *value = *v;
    return true;
}
