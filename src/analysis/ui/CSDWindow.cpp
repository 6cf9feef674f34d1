/*
 * Keeps the panel's working copy of a window's decay settings: gate time, gate type, slice count
 * and spacing. reload copies them from the window into the members and the controls, and the
 * controls' signals update the members as the user moves them. CSDUpdate_Click writes all four
 * back before recomputing and redrawing. Nothing reaches the window until Update, so moving a
 * control alone changes no view.
 */
#include "analysis/ui/CSDWindow.h"

#include "document/GraphWindow.h"
#include "document/Numbers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <array>

namespace {

// One list choice: the text shown and the value the setting takes when it is picked.
struct Entry {
    const char* text;
    float value;
};
constexpr std::array<Entry, 4> SliceEntries{{{"1", 1.0f}, {"2", 2.0f}, {"4", 4.0f}, {"6", 6.0f}}};
constexpr std::array<Entry, 6> SpacingEntries{
    {{"0.25 ms", 0.25f}, {"0.5 ms", 0.5f}, {"1 ms", 1.0f}, {"1.5 ms", 1.5f}, {"2 ms", 2.0f}, {"3 ms", 3.0f}}};

template <std::size_t N>
QStringList Texts(const std::array<Entry, N>& entries)
{
    QStringList t;
    for (const Entry& e : entries)
        t.append(QString::fromLatin1(e.text));
    return t;
}

// An exact match selects the entry; a value between entries selects none.
template <std::size_t N>
int IndexOf(const std::array<Entry, N>& entries, float value)
{
    for (std::size_t i = 0; i < N; ++i)
        if (entries[i].value == value)
            return static_cast<int>(i);
    return -1;
}

} // namespace

CSDWindow::CSDWindow(QWidget* parent) : GatingPanel(QStringLiteral("CSD Gating "), 480, parent)
{
    setWindowTitle(QStringLiteral("Cumulative Spectral Decay Gating"));

    m_slider = makeGateSlider(QStringLiteral("CSDSlider"), 2, 200, QStringLiteral("Gate time adjustment"));
    m_text = makeGateText(QStringLiteral("CSDText"), QStringLiteral("Gate Time"));
    m_sliceNum = new QComboBox(this);
    m_sliceNum->setObjectName(QStringLiteral("CSDSliceNum"));
    m_sliceSpacing = new QComboBox(this);
    m_sliceSpacing->setObjectName(QStringLiteral("CSDSliceSpacing"));
    m_gateType = makeGateTypeCombo(QStringLiteral("CSDGateType"), &m_type);

    auto* grid = new QGridLayout;
    addGateTimeRow(grid, new QLabel(QStringLiteral("Gate Time"), this), m_slider, m_text, 3);
    grid->addWidget(new QLabel(QStringLiteral("Number Of Slices"), this), 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Slice Spacing"), this), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Gate Truncation"), this), 1, 2, 1, 4);
    grid->addWidget(m_sliceNum, 2, 0);
    grid->addWidget(m_sliceSpacing, 2, 1);
    grid->addWidget(m_gateType, 2, 2, 1, 4);

    const ButtonRow buttons =
        makeButtonRow(QStringLiteral("CSDUpdate"), QStringLiteral("Recalculate graph with chosen parameters"), false);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons.layout);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(5124 / 15);

    // Slider positions 2..200 are tenths of a millisecond: position 57 gives 5.7 ms, which is also
    // shown in the text box.
    connect(m_slider, &QSlider::valueChanged, this, [this](int p) {
        m_gate = static_cast<float>(p * 0.1);
        m_text->setText(PanelNumberText(m_gate));
    });
    // QComboBox reports index -1 when it has no current item, and the guard then keeps the member
    // as it was. Slice values are whole numbers stored as floats, so the cast is exact: "4" gives
    // 4.
    connect(m_sliceNum, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0 && i < static_cast<int>(SliceEntries.size()))
            m_slices = static_cast<std::int32_t>(SliceEntries[static_cast<std::size_t>(i)].value);
    });
    connect(m_sliceSpacing, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0 && i < static_cast<int>(SpacingEntries.size()))
            m_spacing = SpacingEntries[static_cast<std::size_t>(i)].value;
    });
    connect(buttons.update, &QPushButton::clicked, this, &CSDWindow::CSDUpdate_Click);
}

void CSDWindow::reload(MeasurementGraphWindow& w)
{
    m_gate = w.FCSDGateTime();
    m_type = w.FCSDGateType();
    m_slices = w.FCSDNumSlices();
    m_spacing = w.FCSDSliceSpacing();
    fillList(m_sliceNum, Texts(SliceEntries), IndexOf(SliceEntries, static_cast<float>(m_slices)));
    fillList(m_sliceSpacing, Texts(SpacingEntries), IndexOf(SpacingEntries, m_spacing));
    // The slider position handed over is the gate times ten, rounded, which inverts the slider
    // handler: 5.7 ms gives 57.
    showGate(m_gateType, m_type, m_text, PanelNumberText(m_gate), m_slider,
             Zyl::RoundHalfEven(static_cast<double>(m_gate) * 10.0));
}

void CSDWindow::CSDUpdate_Click()
{
    // With no window to act on, the click writes nothing and recomputes nothing.
    MeasurementGraphWindow* w = actingTarget();
    if (!w)
        return;
    const BusyPointer busy(this);
    // All four settings are written before RecalculateCSD so the recomputation uses them. The busy
    // guard lasts until after LoadGraphics.
    w->SCSDGateType(static_cast<float>(m_type));
    w->SCSDGateTime(m_gate);
    w->SCSDNumSlices(m_slices);
    w->SCSDSliceSpacing(m_spacing);
    w->RecalculateCSD();
    w->LoadGraphics();
}
