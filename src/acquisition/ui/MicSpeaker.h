#pragma once
// "Mic/Loudspeaker Distance" of the active measurement window: the
// microphone-to-reference delay as a distance (m, ft.) and a time (ms) at
// the window's speed of sound, which the user may change (Update writes it
// and the new distance back to the window).
//
// Read-outs are refreshed when the dialog is shown and when the active
// window changes (decision 5), never on repaint. Each value passes through
// its plain text form before it is cut to its decimals (a float with 7
// digits, so 3.4299998 shows 3.43; the time as a double), and every number
// is shown with '.' so Update reads back what the dialog showed. With no
// sample rate (an empty overlay) the read-outs are blank and Update does
// nothing. User-interface thread only.

#include "ui/ToolWindow.h"

#include <QPointer>

#include <cstdint>

class QLineEdit;

class MicSpeaker : public ToolWindow {
    Q_OBJECT
public:
    explicit MicSpeaker(QWidget* parent = nullptr);

    // File name of ActiveWindowCaption, " ", "Mic/Loudspeaker Distance  ".
    static QString CaptionFor(const QString& activeWindowCaption);

    // Text of `value` (plain number text, 7 digits for a float, 15 for a
    // double) cut toward zero to `decimals` decimals: 3.4299998f, 3 ->
    // "3.43"; 10.41666, 2 -> "10.41".
    static QString CutText(float value, int decimals);
    static QString CutText(double value, int decimals);

    // Reads the active window into the read-outs.
    void Refresh();
    // Update: the speed of sound typed ('.' decimal) gives the distance,
    // both written to the window. A speed that is not a number above 0 and
    // at most 100000 m/s changes nothing and says so.
    void Update_Click();

    QLineEdit* speedBox() const { return m_text1; }
    QLineEdit* metresBox() const { return m_text2; }
    QLineEdit* timeBox() const { return m_text3; }
    QLineEdit* feetBox() const { return m_text4; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showDistance(float distance);
    QObject* openDocumentWindow() const;
    void followDocuments(QObject* window);

    QLineEdit* m_text1 = nullptr;
    QLineEdit* m_text2 = nullptr;
    QLineEdit* m_text3 = nullptr;
    QLineEdit* m_text4 = nullptr;
    QPointer<QObject> m_shown; // the window the read-outs are of
    // With the last document window the dialog has nothing to show.
    Zyl::GoneWatch m_shownGone;
    // From the last refresh.
    std::int32_t m_delay = 0;
    std::int32_t m_rate = 0;
};
