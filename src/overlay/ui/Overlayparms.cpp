/*
 * Runs the Overlay Control dialog, a browser over one overlay's curves. Each show requested by the
 * program binds to the active measurement window and watches it, so the dialog hides when that
 * window goes. It also reloads: the selection jumps to the last curve and the slider returns to 0.
 * Back and Forward move the selection between 0 and the count read at that reload. Update sends
 * the title box and the slider's tenths of a dB to the selected curve. Delete removes that curve
 * and re-reads the count. Curve 0 is never edited or deleted.
 */
#include "overlay/ui/Overlayparms.h"

#include "document/BinaryIO.h"
#include "document/GraphWindow.h"
#include "document/Module1State.h"
#include "document/Numbers.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QShowEvent>
#include <QSlider>

namespace {

// Both overloads format through Zyl::NumberText and convert the Latin-1 result. The float one
// shows the SPL step, the int one the curve number.
QString SignPlace(float v)
{
    return Zyl::FromLatin1(Zyl::NumberText(v));
}

QString SignPlace(std::int32_t v)
{
    return Zyl::FromLatin1(Zyl::NumberText(v));
}

// Creates a button with autoDefault off and a fixed object name, so it can be found by that name.
QPushButton* Button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace

Overlayparms::Overlayparms(QWidget* parent) : ToolWindow(parent)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Overlay Control"));

    m_curveNo = new QLineEdit(this);
    m_curveNo->setObjectName(QStringLiteral("CurveNo"));
    m_curveNo->setReadOnly(true);
    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("Text2"));
    m_spl = new QLineEdit(this);
    m_spl->setObjectName(QStringLiteral("Text1"));
    m_spl->setReadOnly(true);
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QStringLiteral("Slider1"));
    // Each step is a tenth of a dB, so the adjustment spans -1.0 to 1.0.
    m_slider->setRange(-10, 10);
    m_slider->setValue(0);
    m_slider->setTickPosition(QSlider::TicksBelow);

    QPushButton* back = Button(this, "Back", QStringLiteral("<<"));
    QPushButton* forward = Button(this, "Forward", QStringLiteral(">>"));
    QPushButton* update = Button(this, "Update", QStringLiteral("Update"));
    QPushButton* remove = Button(this, "Delete", QStringLiteral("Delete"));
    QPushButton* help = Button(this, "Help", QStringLiteral("Help"));
    QPushButton* close = Button(this, "Close", QStringLiteral("Close"));

    auto* grid = new QGridLayout(this);
    // A fixed border: the window takes the size its controls ask for, and
    // the window manager offers neither resizing nor maximising (the
    // flag above acts only on Windows).
    grid->setSizeConstraint(QLayout::SetFixedSize);
    grid->addWidget(new QLabel(QStringLiteral("Curve Number"), this), 0, 0);
    grid->addWidget(back, 0, 1);
    grid->addWidget(m_curveNo, 0, 2);
    grid->addWidget(forward, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Graph Title"), this), 1, 0);
    grid->addWidget(m_title, 1, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("SPL Adjustment"), this), 2, 0);
    grid->addWidget(m_slider, 2, 1, 1, 2);
    grid->addWidget(m_spl, 2, 3);
    grid->addWidget(new QLabel(QStringLiteral("SPL"), this), 2, 4);
    auto* row = new QHBoxLayout;
    row->addWidget(update);
    row->addWidget(remove);
    row->addStretch();
    row->addWidget(help);
    row->addWidget(close);
    grid->addLayout(row, 3, 0, 1, 5);
    m_curveNo->setMaximumWidth(50);
    m_spl->setMaximumWidth(50);

    connect(back, &QPushButton::clicked, this, &Overlayparms::Back_Click);
    connect(forward, &QPushButton::clicked, this, &Overlayparms::Forward_Click);
    connect(update, &QPushButton::clicked, this, &Overlayparms::Update_Click);
    connect(remove, &QPushButton::clicked, this, &Overlayparms::Delete_Click);
    connect(close, &QPushButton::clicked, this, &Overlayparms::Close_Click);
    connect(help, &QPushButton::clicked, this, [] { ContextIDs::ShowHelpContext(980); });
    // Shows the adjustment live: a slider value of 3 gives 0.3 in the SPL box.
    connect(m_slider, &QSlider::valueChanged, this, [this](int v) {
        m_splAdjustment = static_cast<float>(v) * 0.1f;
        m_spl->setText(SignPlace(m_splAdjustment));
    });
}

OverlayGraphWindow* Overlayparms::target() const
{
    return m_targetObject ? m_target : nullptr;
}

void Overlayparms::showEvent(QShowEvent* event)
{
    // A show by the window system (restoring the desktop) is no new use.
    if (!event->spontaneous())
        attachToActiveWindow();
    ToolWindow::showEvent(event);
}

void Overlayparms::attachToActiveWindow()
{
    m_targetObject = Module1::ActiveMeasurementWindow.object();
    m_target = dynamic_cast<OverlayGraphWindow*>(Module1::ActiveMeasurementWindow.graph());
    // When the target window is destroyed the dialog hides.
    m_targetGone.watch(m_targetObject, this, [this] { hide(); });
    reload();
}

void Overlayparms::reload()
{
    OverlayGraphWindow* w = target();
    // The count arrives as text. toInt gives 0 on text that is not a number, the same as having no
    // target.
    m_shownCurveCount = w ? w->GetCurveCount().toInt() : 0;
    m_currentCurve = m_shownCurveCount;
    // The blocker stops this reset from firing the valueChanged lambda, so the field and box are
    // set directly below instead.
    const QSignalBlocker quiet(m_slider);
    m_slider->setValue(0);
    m_splAdjustment = 0.0f;
    m_spl->setText(SignPlace(m_splAdjustment));
    showCurve();
}

void Overlayparms::showCurve()
{
    OverlayGraphWindow* w = target();
    m_curveNo->setText(SignPlace(m_currentCurve));
    // Without a target the title box is cleared.
    m_title->setText(w ? w->GetTitle(m_currentCurve) : QString());
}

void Overlayparms::Back_Click()
{
    // Clamped at 0: from curve 1, Back goes to 0 and stays there.
    m_currentCurve = std::max<std::int32_t>(m_currentCurve - 1, 0);
    showCurve();
}

void Overlayparms::Forward_Click()
{
    // Clamped at the count from the last reload or delete: with 3 curves, Forward from 3 stays at
    // 3.
    m_currentCurve = std::min(m_currentCurve + 1, m_shownCurveCount);
    showCurve();
}

void Overlayparms::Update_Click()
{
    OverlayGraphWindow* w = target();
    // The adjustment is re-read from the slider, so it matches what is shown even if the field was
    // reset elsewhere.
    m_splAdjustment = static_cast<float>(m_slider->value()) * 0.1f;
    // Curve 0 is the header: nothing to shift or retitle there.
    if (!w || m_currentCurve < 1)
        return;
    w->UpdateOverlay(m_currentCurve, m_title->text(), m_splAdjustment);
}

void Overlayparms::Delete_Click()
{
    OverlayGraphWindow* w = target();
    if (!w || m_currentCurve < 1)
        return;
    // Only a return of 1 counts as a deletion. The count is then re-read and the selection moves
    // to the new last curve: with 4 curves, deleting one leaves the selection on 3.
    if (w->DeleteOverlayCurve(m_currentCurve) != 1)
        return;
    m_shownCurveCount = w->GetCurveCount().toInt();
    m_currentCurve = m_shownCurveCount;
    showCurve();
}

void Overlayparms::Close_Click()
{
    hide();
}
