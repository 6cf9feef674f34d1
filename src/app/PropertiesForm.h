#pragma once
// The properties dialog: information lines 0 to 8 of the active graph
// window. Placeholder window: it shows the lines when it is shown and
// closes; editing them comes later.

#include "app/ToolWindow.h"

#include <array>

class QLineEdit;

class PropertiesForm : public ToolWindow {
    Q_OBJECT
public:
    explicit PropertiesForm(QWidget* parent = nullptr);

    // File name of ActiveWindowCaption, " - ", "Properties ".
    static QString CaptionFor(const QString& activeWindowCaption);
    QLineEdit* text(int k) const { return m_text[static_cast<std::size_t>(k - 1)]; } // 1..9

protected:
    void showEvent(QShowEvent* event) override;

private:
    void reload();
    std::array<QLineEdit*, 9> m_text{};
};
