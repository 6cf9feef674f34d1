/*
 * Mirrors six on/off flags of a measurement window in check boxes. reload sets each box from its
 * flag, and Command1_Click writes every box back as 1 or 0, then recomputes the energy-time curves
 * and redraws under a busy guard.
 */
#include "analysis/ui/ETC.h"

#include "document/GraphWindow.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

ETC::ETC(QWidget* parent) : GatingPanel(QStringLiteral("Envelope Curves"), 500, parent)
{
    setCaptionSeparator(QStringLiteral(" -"));

    auto box = [this](const char* name, const char* text) {
        auto* b = new QCheckBox(QString::fromLatin1(text), this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    m_boxes = {box("FullRangeETC", "Full Range ETC"), box("ETCOne", "Schroeder Plot"),
               box("ETCTwo", "500 Hz - 1000 Hz"),     box("ETCThree", "1000 Hz - 2000 Hz"),
               box("ETCFour", "2000 Hz - 4000 Hz"),   box("ETCFive", "4000 Hz - 8000 Hz")};

    const ButtonRow buttons =
        makeButtonRow(QStringLiteral("Command1"), QStringLiteral("Recalculate with chosen frequency range"), true);

    // Top to bottom: full range, the four bands, then the Schroeder plot.
    auto* layout = new QVBoxLayout(this);
    // The display order differs from m_boxes, which stays in flag order so that reload and
    // Command1_Click index flags and boxes alike.
    layout->addWidget(m_boxes[0]);
    for (std::size_t i = 2; i < m_boxes.size(); ++i)
        layout->addWidget(m_boxes[i]);
    layout->addWidget(m_boxes[1]);
    layout->addLayout(buttons.layout);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(4164 / 15);

    connect(buttons.update, &QPushButton::clicked, this, &ETC::Command1_Click);
}

void ETC::onLoad()
{
    // Without a primary screen the panel keeps its position. adjustSize runs first so the frame
    // size used for centring matches the laid-out contents.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        adjustSize();
        QRect r = frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
}

void ETC::reload(MeasurementGraphWindow& w)
{
    const std::array<std::int32_t, 6> flags{w.FETCFull(),  w.FETCOne(),  w.FETCTwo(),
                                            w.FETCThree(), w.FETCFour(), w.FETCFive()};
    // A flag that is neither 0 nor 1 leaves its box as it was.
    for (std::size_t i = 0; i < flags.size(); ++i)
        if (flags[i] == 0 || flags[i] == 1)
            m_boxes[i]->setChecked(flags[i] == 1);
}

void ETC::Command1_Click()
{
    MeasurementGraphWindow* w = actingTarget();
    if (!w)
        return;
    // Every box is written as 0 or 1, so a flag that reload left unmatched, say 2, becomes
    // whatever its box shows.
    auto flag = [this](std::size_t i) { return m_boxes[i]->isChecked() ? 1 : 0; };
    w->SetETCFull(flag(0));
    w->SetETCOne(flag(1));
    w->SetETCTwo(flag(2));
    w->SetETCThree(flag(3));
    w->SetETCFour(flag(4));
    w->SetETCFive(flag(5));
    const BusyPointer busy(this);
    w->RecalculateETC();
    w->LoadGraphics();
}
