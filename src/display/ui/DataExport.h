#pragma once
// Exports one curve of the shown view (Module1::ExportCurves, which the
// opener fills) to a text file in the curve-export format of
// display/Exports.h.
//
// Every showing lists the set's curves 1..8 as option buttons (curves past
// the eighth get none) and starts with no curve chosen: a choice from an
// earlier showing, possibly of another window's set, is never carried
// over. OK without a choice writes nothing and says so. An existing file
// is replaced without a question; the dialog stays open for the next
// export. Close hides it (the opener's modal call returns).

#include "ui/ToolWindow.h"

#include <array>

class QButtonGroup;
class QRadioButton;
class QShowEvent;

class DataExport : public ToolWindow {
    Q_OBJECT
public:
    explicit DataExport(QWidget* parent = nullptr);

    // The option buttons from ExportCurves, the choice cleared, the caption.
    void Form_Activate();
    // "Data Export-", the file name of ActiveWindowCaption, a blank and the
    // title of the set's header record.
    void Form_Paint();
    // Option button k (1..8) clicked.
    void chooseCurve(int k);
    // The chosen curve, 0 while none is chosen.
    int chosenCurve() const { return m_chosen; }
    // OK: true when the chosen curve was written.
    bool Command1_Click();
    void Close_Click();

    QRadioButton* option(int k) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QButtonGroup* m_group = nullptr;
    std::array<QRadioButton*, 8> m_options{};
    int m_chosen = 0;
};
