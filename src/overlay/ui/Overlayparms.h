#pragma once
// The curve browser ("Overlay Control"): steps through the curves of the
// overlay it was opened for, retitles one, shifts its level in the shown
// view by the slider's tenths of a dB and deletes it. It takes its target
// (ActiveMeasurementWindow, an overlay) when it is shown and reloads its
// selection (the last curve) and slider (0) then, or when the target is
// another overlay; never on a repaint, nor after its own Update, so an
// edit in progress is never reset. Without an overlay target every button
// does nothing; when the target closes, the browser hides.

#include "ui/ToolWindow.h"

#include <QMetaObject>

#include <cstdint>

class OverlayGraphWindow;
class QLineEdit;
class QSlider;
class QShowEvent;

class Overlayparms : public ToolWindow {
    Q_OBJECT
public:
    explicit Overlayparms(QWidget* parent = nullptr);

    void Back_Click();
    void Forward_Click();
    void Update_Click();
    void Delete_Click();
    void Close_Click();

    std::int32_t CurrentCurve() const { return m_currentCurve; }
    float SPLAdjustment() const { return m_splAdjustment; }
    QLineEdit* titleBox() const { return m_title; }
    QLineEdit* splBox() const { return m_spl; }
    QSlider* slider() const { return m_slider; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    OverlayGraphWindow* target() const;
    void attachToActiveWindow();
    void reload();
    void showCurve();

    QPointer<QObject> m_targetObject;
    OverlayGraphWindow* m_target = nullptr;
    Zyl::GoneWatch m_targetGone;
    std::int32_t m_shownCurveCount = 0;
    std::int32_t m_currentCurve = 0;
    float m_splAdjustment = 0.0f;
    QLineEdit* m_curveNo = nullptr;
    QLineEdit* m_title = nullptr;
    QLineEdit* m_spl = nullptr;
    QSlider* m_slider = nullptr;
};
