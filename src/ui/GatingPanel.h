#pragma once
// What every gating and control panel shares: the window it acts on, the
// reload of its controls from that window, the busy pointer of Update,
// Close and Help, and the gate-type list.
//
// Target. A panel acts on the measurement window that was
// ActiveMeasurementWindow when the panel was shown, and on that window
// only until it is shown again: a measurement that completes while a panel
// is open becomes active, but the open panel keeps writing to the window it
// was opened for. When that window goes away, or was no measurement window
// to begin with (an overlay, nothing), the panel does nothing and hides.
//
// Reload. The controls are loaded from the target's getters when the
// panel is shown by the program and whenever its target changes; never
// from a repaint, so a slider being dragged or an option just chosen is
// not reset by the next paint of the panel.
//
// Close hides the panel (which ends a modal exec()), redraws the target
// when the panel asks for it, and gives the target's plot the focus. A
// close through the window frame unloads the panel without any of that.

#include "ui/ToolWindow.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>

class GraphWindow;
class MeasurementGraphWindow;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QShowEvent;
class QSlider;

// The gate-type list: its entries in their fixed order and the gate type
// code each entry text stands for.
namespace GateTypeList {
// "Hanning", "Hamming", "Bartlett", "Blackman", "Blackman-Harris",
// "Rectangular".
const QStringList& Entries();
// "Hamming" 1, "Hanning" 2, "Bartlett" 3, "Blackman" 4, "Blackman-Harris"
// 5, "Rectangular" 6; 0 for any other text.
std::int32_t CodeOf(const QString& entry);
// The entry of a code; empty for a code without one.
QString EntryOf(std::int32_t code);
} // namespace GateTypeList

class GatingPanel : public ToolWindow {
    Q_OBJECT
public:
    // The window the panel acts on; nullptr when it has none (not shown
    // yet, the window is gone, or it is not a measurement window).
    MeasurementGraphWindow* target() const;

    // Makes the current ActiveMeasurementWindow the target and reloads the
    // controls from it. Showing the panel does this; the frame may call it
    // when it hands an open panel another window.
    void retarget();

protected:
    // `captionText` follows the file name and " - " in the panel's caption.
    GatingPanel(const QString& captionText, int helpContext, QWidget* parent);

    // Loads the working values and the controls from `w` (the caption is
    // already set).
    virtual void reload(MeasurementGraphWindow& w) = 0;

    // The target for a handler about to act; when there is none the panel
    // hides and nullptr is returned.
    MeasurementGraphWindow* actingTarget();

    // Close: hide, LoadGraphics when `redraw`, focus the plot.
    void closePanel(bool redraw);
    void showHelp();

    // The caption separator; the energy-time panel has its own.
    void setCaptionSeparator(const QString& separator) { m_separator = separator; }

    // A push button that does not take Return as the default.
    QPushButton* makeButton(const QString& name, const QString& text, const QString& toolTip = {});
    // A gate-type list (entries filled by fillGateTypes); the code of the
    // entry the user chooses is written to *type.
    QComboBox* makeGateTypeCombo(const QString& name, std::int32_t* type);
    // The gate-time slider, and the read-only box beside it that shows the
    // time (disabled: the slider sets it).
    QSlider* makeGateSlider(const QString& name, int minimum, int maximum, const QString& toolTip);
    QLineEdit* makeGateText(const QString& name, const QString& toolTip);
    // Row 0 of `grid`: `label`, the slider across `sliderColumns` columns,
    // the time box and "ms".
    void addGateTimeRow(QGridLayout* grid, QWidget* label, QSlider* slider, QLineEdit* text, int sliderColumns);
    // The grid of a panel with one gate: the gate-time row, then "Gate
    // Truncation" and the gate-type list under slider, box and "ms".
    QGridLayout* makeGateGrid(QWidget* label, QSlider* slider, QLineEdit* text, QComboBox* gateType);
    // Shows loaded gate values: the gate-type list on `type`, `time` in the
    // box and the slider at `position`, without running their handlers.
    static void showGate(QComboBox* gateType, std::int32_t type, QLineEdit* text, const QString& time, QSlider* slider,
                         int position);

    // The panel's row of buttons: Update, Close, the extra button when
    // `extraName` is not empty, and Help, made in that order (their tab
    // order). Close (closePanel(redrawOnClose)) and Help are connected
    // here; Update and the extra button are the caller's to connect.
    struct ButtonRow {
        QHBoxLayout* layout;
        QPushButton* update;
        QPushButton* extra; // nullptr when there is none
    };
    ButtonRow makeButtonRow(const QString& updateName, const QString& updateToolTip, bool redrawOnClose,
                            const QString& extraName = {}, const QString& extraText = {},
                            const QString& extraToolTip = {});
    // Refills `combo` with the gate-type entries and selects the one of
    // `code` (none when no entry matches), without running its handler.
    static void fillGateTypes(QComboBox* combo, std::int32_t code);
    // Fills `combo` with `entries` and selects `selected` (-1: none),
    // without running its handler.
    static void fillList(QComboBox* combo, const QStringList& entries, int selected);

    // The hourglass on the panel for the life of the object.
    class BusyPointer {
    public:
        explicit BusyPointer(QWidget* panel);
        ~BusyPointer();
        BusyPointer(const BusyPointer&) = delete;
        BusyPointer& operator=(const BusyPointer&) = delete;

    private:
        QWidget* m_panel;
    };

    void showEvent(QShowEvent* event) override;

private:
    void attach(QObject* object, GraphWindow* window);
    void targetGone();

    QString m_captionText;
    QString m_separator = QStringLiteral(" - ");
    int m_helpContext;
    QPointer<QObject> m_targetObject;
    MeasurementGraphWindow* m_target = nullptr;
    Zyl::GoneWatch m_targetGone;
};

// Number text of a value as the panels' text boxes show it (" 10", " .3").
QString PanelNumberText(float v);
QString PanelNumberText(std::int32_t v);
// A typed number, read as every box reads one (Module1::ReadNumber); false
// for empty, non-numeric or non-finite text.
bool ParsePanelNumber(const QString& text, double* value);
