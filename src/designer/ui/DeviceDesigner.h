#pragma once
// The device designer: a modeless calculator for a Helmholtz resonator (a
// closed tube with a duct inside it) and a quadratic-residue diffuser,
// whose design can be written to a text report.
//
// The window only reads its boxes, calls the calculations
// (designer/DeviceDesign.h) and shows their texts and messages. A result
// box keeps its last text when a calculation is refused, except that a
// failed diffuser check blanks the diffuser's results. Switching units
// changes the speed of sound and the unit labels only: typed values are
// neither converted nor recomputed.
//
// Controls carry the object names of the design (TubeDiameterText,
// Calculate, SaveDesign, ...), which the tests find them by.

#include "ui/ToolWindow.h"

#include "designer/DeviceDesign.h"
#include "display/Exports.h"

#include <vector>

class QLabel;
class QLineEdit;
class QRadioButton;

class DeviceDesigner : public ToolWindow {
    Q_OBJECT
public:
    explicit DeviceDesigner(QWidget* parent = nullptr);

    void onLoad() override;

    Zyl::Designer::UnitSystem UnitSystem() const { return m_units; }
    float SoundSpeed() const { return Zyl::Designer::SoundSpeed(m_units); }
    // The last diffuser computed with wells (none before the first).
    const Zyl::Designer::DiffuserDesign& lastDiffuser() const { return m_diffuser; }

    // Asks for the report's file; the Qt save dialog unless replaced.
    void setFileChooser(Zyl::SaveFileChooser choose) { m_choose = std::move(choose); }

    // --- handlers ---
    void Calculate_Click();
    // True when wells were computed.
    bool DiffuserCalculate_Click();
    void SaveDesign_Click();
    void Metric_Click();
    void Imperial_Click();
    void Help_Click();
    // The diffuser checks alone: on a failure the results are blanked and
    // the message shown; false then.
    bool CatchErrors();

private:
    void buildLayout();
    void SetUnits();
    void showDiffuserTexts(const Zyl::Designer::DiffuserDesign& d);

    Zyl::Designer::UnitSystem m_units = Zyl::Designer::UnitSystem::Imperial;
    Zyl::Designer::DiffuserDesign m_diffuser;
    Zyl::SaveFileChooser m_choose;

    QLineEdit* m_tubeDiameter = nullptr;
    QLineEdit* m_tubeHeight = nullptr;
    QLineEdit* m_ductDiameter = nullptr;
    QLineEdit* m_frequency = nullptr;
    QLineEdit* m_insulation = nullptr;
    QLineEdit* m_ductLength = nullptr;
    QLineEdit* m_q = nullptr;
    QLineEdit* m_width = nullptr;
    QLineEdit* m_wellWidth = nullptr;
    QLineEdit* m_lower = nullptr;
    QLineEdit* m_upper = nullptr;
    QLineEdit* m_depth = nullptr;
    QRadioButton* m_metric = nullptr;
    QRadioButton* m_imperial = nullptr;
    std::vector<QLabel*> m_unitLabels;
};
