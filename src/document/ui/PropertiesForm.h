#pragma once
// The properties dialog: the nine information lines of a graph window,
// the first two read-only.
//
// The dialog belongs to the window that was active when it was shown (its
// target): it reads the lines from that window when it is shown and
// writes all nine back to it when it is closed, by its Close button
// (which hides it) or by its frame (which unloads it), the read-only lines
// included. It never writes to a window that became active meanwhile, and
// it writes to an overlay window just as to a measurement window. Lines
// typed are kept while the dialog is open: it reloads only when shown.
// When the target window goes away while the dialog is open, the dialog
// hides and writes nothing.

#include "ui/ToolWindow.h"

#include "document/Module1State.h"

#include <array>

class QLineEdit;

class PropertiesForm : public ToolWindow {
    Q_OBJECT
public:
    explicit PropertiesForm(QWidget* parent = nullptr);

    // File name of ActiveWindowCaption, " - ", "Properties ".
    static QString CaptionFor(const QString& activeWindowCaption);

    QLineEdit* text(int k) const { return m_text[static_cast<std::size_t>(k - 1)]; } // 1..9
    QPushButton* closeButton() const { return m_close; }
    // The window the dialog reads and writes; nullptr when it is gone.
    GraphWindow* target() const { return m_target.graph(); }

    // Close button: write-back, then hide (the dialog stays loaded).
    void Close_Click();
    // Its close writes the lines back.
    bool closesOnEscape() const override { return true; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void attachToActiveWindow();
    void reload();
    void fitLines();
    void writeBack();

    std::array<QLineEdit*, 9> m_text{};
    QPushButton* m_close = nullptr;
    Zyl::ActiveWindowReference m_target;
    Zyl::GoneWatch m_targetGone;
};
