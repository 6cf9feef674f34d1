/*
 * Shows, for the active measurement window, the measured delay between microphone and reference as
 * a distance in metres and feet and as a time in milliseconds, and lets the user retype the speed
 * of sound. Refresh reads the window's sample rate, down-sample factor, sample delay and speed of
 * sound, keeps the effective rate and the rounded delay in m_rate and m_delay, and fills the
 * read-outs. Update_Click reuses those two stored values with the typed speed, so it relies on an
 * earlier Refresh, which showEvent and active-window changes provide. A watch on one open document
 * window hides the dialog once the last such window is gone.
 */
#include "acquisition/ui/MicSpeaker.h"

#include "document/GraphWindow.h"
#include "document/Module1Services.h"
#include "document/Module1State.h"
#include "document/Numbers.h"
#include "ui/GraphWindowWidget.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <cmath>

namespace {

// Cuts a plain number text after `decimals` decimals (no rounding).
QString cut(const std::string& text, int decimals)
{
    QString t = QString::fromLatin1(text);
    // Exponent forms such as "1.5e-07" are returned untouched, because cutting at the dot would
    // drop the exponent and change the value.
    if (t.contains(QLatin1Char('E')) || t.contains(QLatin1Char('e')))
        return t;
    const int dot = t.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return t;
    // Keeps the dot plus `decimals` digits, or only the integer part for 0 decimals, so
    // "10.416666" with 2 gives "10.41" and "12.5" with 0 gives "12".
    t.truncate(decimals > 0 ? dot + 1 + decimals : dot);
    // Trailing zeros and then a bare dot are stripped, so "2.500" with 3 decimals shows "2.5".
    while (t.endsWith(QLatin1Char('0')) && t.contains(QLatin1Char('.')))
        t.chop(1);
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    // A small negative value cut to nothing, such as "-0.0004" with 3 decimals, becomes "-0" after
    // stripping and is shown as "0".
    if (t == QLatin1String("-0") || t.isEmpty())
        t = QStringLiteral("0");
    return t;
}

// What Update takes: any medium's speed of sound lies far below the upper
// bound, which keeps the distance it gives a finite float.
// From the slowest gas a loudspeaker is measured in (about 260 m/s in
// carbon dioxide) to water (about 1480 m/s), with room on both sides; a
// speed outside it is a typing slip, whose distance would mean nothing.
Module1::NumberBox speedOfSoundBox()
{
    return {.name = QStringLiteral("Speed Of Sound"), .min = 100.0, .max = 2000.0, .unit = QStringLiteral("m/s")};
}

} // namespace

MicSpeaker::MicSpeaker(QWidget* parent) : ToolWindow(parent)
{
    setWindowTitle(CaptionFor(Module1::ActiveWindowCaption));
    auto* layout = new QVBoxLayout(this);
    auto box = [this]() {
        auto* e = new QLineEdit(this);
        e->setMaximumWidth(110);
        return e;
    };
    auto* input = new QGroupBox(QStringLiteral("User Input"), this);
    auto* inputLayout = new QHBoxLayout(input);
    m_text1 = box();
    inputLayout->addWidget(new QLabel(QStringLiteral("Speed Of Sound"), input));
    inputLayout->addWidget(m_text1);
    inputLayout->addWidget(new QLabel(QStringLiteral("m/s"), input));
    layout->addWidget(input);

    layout->addWidget(new QLabel(QStringLiteral("Microphone - Loudspeaker Distance"), this));
    auto* grid = new QGridLayout;
    m_text2 = box();
    m_text4 = box();
    m_text3 = box();
    // The three read-outs are filled only by the code; only the speed box takes typing.
    for (QLineEdit* e : {m_text2, m_text3, m_text4})
        e->setReadOnly(true);
    grid->addWidget(m_text2, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("m"), this), 0, 1);
    grid->addWidget(m_text4, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("ft."), this), 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Time"), this), 1, 0, Qt::AlignRight);
    grid->addWidget(m_text3, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("ms"), this), 1, 3);
    layout->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    auto* update = new QPushButton(QStringLiteral("Update"), this);
    auto* help = new QPushButton(QStringLiteral("Help"), this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    for (QPushButton* b : {update, help, close}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    connect(update, &QPushButton::clicked, this, [this] { Update_Click(); });
    connect(help, &QPushButton::clicked, this, [] { ContextIDs::ShowHelpContext(530); });
    // Close only hides the dialog, so its watch and focus connection stay alive for the next show.
    connect(close, &QPushButton::clicked, this, [this] {
        hide();
        if (Module1::ActiveMeasurementWindow)
            Module1::ActiveMeasurementWindow->focusPicture1();
    });
    layout->addLayout(buttons);

    // The read-outs follow the active window while the dialog is open.
    connect(qApp, &QApplication::focusChanged, this, [this] {
        // Refreshes only when the active window itself changed: Refresh rewrites the speed box, so
        // refreshing on every focus move within the same window would discard a speed the user is
        // still typing.
        if (isVisible() && Module1::ActiveMeasurementWindow.object() != m_shown)
            Refresh();
    });
}

QString MicSpeaker::CaptionFor(const QString& activeWindowCaption)
{
    return modGetFNam::GetFileName(activeWindowCaption) + QStringLiteral(" ") +
           QStringLiteral("Mic/Loudspeaker Distance  ");
}

QString MicSpeaker::CutText(float value, int decimals)
{
    return cut(Zyl::PlainNumberText(value), decimals);
}

QString MicSpeaker::CutText(double value, int decimals)
{
    return cut(Zyl::PlainNumberText(value), decimals);
}

void MicSpeaker::showEvent(QShowEvent* event)
{
    Refresh();
    ToolWindow::showEvent(event);
}

QObject* MicSpeaker::openDocumentWindow() const
{
    // Searches the MDI area among the parent's children and returns the first graph window that is
    // neither closed nor hidden, or null when none is found.
    const QMdiArea* area = parentWidget() ? parentWidget()->findChild<QMdiArea*>() : nullptr;
    for (const QMdiSubWindow* sub : area ? area->subWindowList() : QList<QMdiSubWindow*>())
        if (const auto* g = dynamic_cast<const Zyl::GraphWindowWidget*>(sub->widget());
            g && !g->isClosed() && !sub->isHidden())
            return sub->widget();
    return nullptr;
}

void MicSpeaker::followDocuments(QObject* window)
{
    // One open document window watched at a time (the one shown, or any):
    // when it goes, the next open one; so the dialog hides with the last.
    m_shownGone.watch(window ? window : openDocumentWindow(), this, [this] {
        // Re-arms the watch on the next open window, so the chain of watches continues until no
        // document window is left.
        if (QObject* next = openDocumentWindow())
            followDocuments(next);
        else
            hide();
    });
}

void MicSpeaker::Refresh()
{
    setWindowTitle(CaptionFor(Module1::ActiveWindowCaption));
    m_shown = Module1::ActiveMeasurementWindow.object();
    followDocuments(m_shown);
    GraphWindow* w = Module1::ActiveMeasurementWindow.graph();
    m_rate = 0;
    if (w) {
        const std::int32_t factor = w->GetDownSampleFactor();
        const std::int32_t rate = w->GetSampleFrequency();
        // Effective rate is the card rate over the down-sample factor, rounded half to even: 44100
        // Hz at factor 64 gives 689.0625, stored as 689. A factor of 0 or less leaves 0, which
        // blanks the read-outs below.
        m_rate = factor > 0 ? Zyl::RoundHalfEven(static_cast<double>(rate) / factor) : 0;
        m_delay = Zyl::RoundHalfEven(w->GetSampleDelay());
    }
    if (!w || m_rate <= 0) {
        for (QLineEdit* e : {m_text1, m_text2, m_text3, m_text4})
            e->clear();
        return;
    }
    const float c = w->GetSpeedOfSound();
    // Worked example: delay 441 samples at 44100 Hz and 343 m/s gives 0.01 s, so 3.43 m, and the
    // time box below shows 10 ms.
    const float distance = static_cast<float>(static_cast<double>(m_delay) / m_rate * c);
    m_text1->setText(CutText(c, 2));
    showDistance(distance);
    m_text3->setText(CutText(static_cast<double>(m_delay) / m_rate * 1000.0, 3));
}

void MicSpeaker::showDistance(float distance)
{
    m_text2->setText(CutText(distance, 3));
    // Feet from the distance's own text, as shown.
    const double shown = QString::fromLatin1(Zyl::PlainNumberText(distance)).toDouble();
    // Feet are taken as 3.28 per metre, scaled by 1000 and truncated, then cut again: 3.43 m gives
    // 11250.4, truncated to 11250, shown as "11.25". The 1e-9 nudge keeps a product that lands
    // just under a whole thousandth from losing that digit.
    m_text4->setText(cut(Zyl::PlainNumberText(std::trunc(shown * 3280.0 + 1e-9) / 1000.0), 3));
}

void MicSpeaker::Update_Click()
{
    GraphWindow* w = Module1::ActiveMeasurementWindow.graph();
    if (!w || m_rate <= 0)
        return;
    // The typed text is checked against the speed-of-sound box's bounds; text that fails the check
    // leaves the window and the read-outs unchanged.
    const std::optional<float> typed = Module1::ParseNumericInput(m_text1->text(), speedOfSoundBox());
    if (!typed)
        return;
    const float c = *typed;
    const float distance = static_cast<float>(static_cast<double>(c) * (static_cast<double>(m_delay) / m_rate));
    showDistance(distance);
    // The speed and the distance computed from it are written to the window together, so the
    // window never holds a distance that belongs to another speed.
    w->SetSpeedOfSound(c);
    w->SetMicSpkrDist(distance);
    m_text3->setText(CutText(static_cast<double>(m_delay) / m_rate * 1000.0, 2));
}
