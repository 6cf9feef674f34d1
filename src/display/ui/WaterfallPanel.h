#pragma once
// What the two waterfall panels (TDLFForm, TDCSDForm) share: a gate-time
// slider, a gate-type list, a time-span slider, their read-only text boxes
// and Update, Close and Help. The panels follow the gating-panel pattern
// (GatingPanel): they act on the window they were shown for, load their
// working values when shown or retargeted (never on a repaint), and change
// nothing in the window before Update.
//
// Update clears the waterfall's done flag, writes gate time, gate type and
// time span through the setters, computes the waterfall (it always
// recomputes) and lets the window draw it through LoadGraphics; the panel
// stays open. Close and Help set the done flag to 1 whether or not anything
// was computed, so a waterfall never computed stays empty and its view
// command opens the panel again.
//
// Slider values. Position p gives p x step ms; a stored value v opens the
// slider at round(v / step) cut to the slider's range, and the working
// value and its text become that position's value: a low-frequency gate of
// 95 ms read from a file shows 100 ms (nearest position 10, halves to
// even), 5 ms shows 10 ms. What Update writes is always what the panel
// shows.

#include "ui/GatingPanel.h"
#include "analysis/Waterfall.h"

#include <cstdint>

class QLineEdit;
class QListWidget;
class QSlider;

class WaterfallPanel : public GatingPanel {
    Q_OBJECT
public:
    float gateTime() const { return m_gate; }        // ms
    std::int32_t gateType() const { return m_type; } // code 1..6 (or as stored)
    float timeSpan() const { return m_span; }        // ms

    // What distinguishes the two panels.
    struct SliderScale {
        int minimum = 1;
        int maximum = 1;
        double step = 1.0;           // ms per position
        double positionFactor = 1.0; // position = round(value x factor)
    };
    struct Design {
        Analysis::WaterfallKind kind = Analysis::WaterfallKind::LowFrequency;
        QString caption;       // after the file name and " - "
        QString designCaption; // before the first showing
        SliderScale gate;
        SliderScale span;
        int heightTwips = 2712; // the list is a fifth of it high
        bool fixedFrame = true;
        bool textBoxesEnabled = true;
        bool flagBeforeHide = true; // Close sets the flag, then hides
    };

protected:
    WaterfallPanel(const Design& design, QWidget* parent);

    void reload(MeasurementGraphWindow& w) override;

private:
    // Reading and writing the waterfall's members of the window.
    struct Settings {
        float gate = 0.0f;
        std::int32_t type = 0;
        float span = 0.0f;
    };
    Settings readSettings(MeasurementGraphWindow& w) const;
    void writeSettings(MeasurementGraphWindow& w) const;
    std::int32_t doneFlag(MeasurementGraphWindow& w) const;
    void setDoneFlag(MeasurementGraphWindow& w, std::int32_t flag) const;

    void UpDateBut_Click();
    void Close_Click();
    void Help_Click();

    static int positionOf(const SliderScale& scale, float value);

    Design m_design;
    QSlider* m_gateSlider = nullptr;
    QLineEdit* m_gateText = nullptr;
    QListWidget* m_list = nullptr;
    QSlider* m_spanSlider = nullptr;
    QLineEdit* m_spanText = nullptr;

    float m_gate = 0.0f;
    std::int32_t m_type = 0;
    float m_span = 0.0f;
};
