#pragma once
// The overlay window ("File Overlays"): up to eight curves of several
// measurements per view, in the frame's area under its number. It owns an
// Overlay::OverlayDocument (curve sets, settings, overlay file, analyses:
// src/overlay) and offers it through the graph-window interface: the
// settings accessors act on the block of the measurement file added last,
// the overlay-only members are on OverlayGraphWindow. This class shows
// the dialogs and messages around the document, draws through the plot
// widget (GraphCanvas) and carries its menus and fourteen toolbar buttons,
// each a QAction named after its control (action("ImpulseBut")).
//
// It leaves OverlayWindows and the active-window reference when it closes,
// and asks before unsaved curves are lost.

#include "document/GraphWindow.h"
#include "display/ShownViewPicture.h"
#include "overlay/OverlayDocument.h"
#include "ui/GraphWindowWidget.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class GraphCanvas;
class QAction;
class QMdiArea;

namespace Zyl {
class FrameCommands;
class GraphCommands;
} // namespace Zyl

class OverlayGraph : public Zyl::GraphWindowWidget {
    Q_OBJECT
    // Declared first: the public variables below refer into it.
    std::unique_ptr<Overlay::OverlayDocument> m_doc;

public:
    explicit OverlayGraph(QWidget* parent = nullptr);
    ~OverlayGraph() override;

    // --- public variables (the document's fields) ---
    std::int32_t& GraphShown;
    QString& FileName;
    std::int32_t& SequentialTrue;
    std::int32_t& CurveCount;
    std::int32_t& CreateCalibration;
    std::int32_t& OverlayIndex; // key in OverlayWindows

    // The window as panels and dialogs reach it (ActiveMeasurementWindow):
    // the graph-window interface with the overlay's members.
    OverlayGraphWindow& graph();

    // --- creation: the New and Open Overlay commands of every window ---

    // A new overlay window under the next window number, in `area` (or
    // top-level when nullptr), shown and named "NewOverlay n".
    static OverlayGraph* NewOverlay(QMdiArea* area);
    // A new overlay window that asks for an overlay file to read.
    static OverlayGraph* OpenOverlay(QMdiArea* area);

    // --- the document ---
    Overlay::OverlayDocument& document() { return *m_doc; }
    const Overlay::OverlayDocument& document() const { return *m_doc; }

    // FileName := "NewOverlay " + NewOverlayCount; caption "FileOverlay "
    // + FileName.
    void SetFileName();
    // Shows the window, then asks for an overlay file and reads it.
    void OpenOverlaySub();
    void OpenOverlayFile();

    // Overlay > Add Curve and the "Add overlay curve from file" button.
    void AddCurve_Click();
    // Adds a measurement file (the document's add, then the redraw).
    void AddOverlayFile(const QString& path);
    // File > Save and File > Save As; true when the file was written.
    bool SaveTitle_Click();
    bool SaveAsTitle_Click();
    // The close question (Zyl::GraphWindowWidget).
    bool QueryUnload(bool frameClosing) override;
    // The frame's shutdown: every overlay asked in turn; false when one
    // stays open.
    static bool CloseAllForShutdown();

    // The overlay's views (impulse, linear, fractional-octave,
    // low-frequency, energy-time, phase): this window active (unless `keepActive`),
    // the view loaded.
    void ShowView(std::int32_t viewCode, bool keepActive = false);
    // File > Export Data, Edit > Copy, File > Print.
    void Export_Click();
    void Copytitle_Click();
    void PrintView();
    // What Copy and Print draw: the working view, the information lines,
    // the overlay's legend ("Gate Window:" on the fractional-octave view too).
    Zyl::ViewPictureSource pictureSource();

    // --- graph-window members ---
    std::int32_t LowerX();
    std::int32_t UpperX();
    std::int32_t LowerY();
    std::int32_t UpperY();
    std::int16_t GetLog();
    void SetAxisLimits(std::int32_t LowerX, std::int32_t UpperX, std::int32_t LowerY, std::int32_t UpperY, bool Log);
    void SetAllAxisLimits(std::int32_t LowerX, std::int32_t UpperX, std::int32_t LowerY, std::int32_t UpperY, bool Log);
    void LoadGraphics();
    void RefreshGraph();
    void SetUpGraphics();
    void SetNewForm() { m_newForm = 1; }
    void focusPicture1();
    std::int32_t GetDownSampleFactor() const { return m_doc->OverlayDownSampleFactor; }

    // --- overlay members ---
    QString GetCurveCount() const;
    QString GetTitle(std::int32_t CurveNo) const;
    void UpdateOverlay(std::int32_t CurveNo, const QString& Title, float LevelChange);
    std::int32_t DeleteOverlayCurve(std::int32_t CurveNumber);
    void SetOverlayAverageSPL(float AverageSPLVal) { m_doc->OverlayAverageSPL = AverageSPLVal; }
    void SetOverlayLowAverageSPL(float LowAverageSPLVal) { m_doc->OverlayLowAverageSPL = LowAverageSPLVal; }
    void SetOverlaySPLCalibrated(std::int32_t SPLCalibrated) { m_doc->OverlaySPLCalibrated = SPLCalibrated; }
    // The measurement in Module1::MicImpulse and ReferenceImpulse as the
    // next curve; false when nothing was added (the message was shown).
    bool AddNewMeasuredCurve();
    // Does nothing on an overlay.
    void CreateReferenceCalibrationFile() {}

protected:
    void windowClosed() override;
    void windowActivated() override;
    void windowFocused() override;
    void plotPlaced() override;

private:
    void createCommands();
    void updateButtons();
    void Form_Load();
    void makeActive();
    void makeActiveWithCaption();
    void setCaption(const QString& caption);
    void forgetMe();
    QMdiArea* frameArea() const;
    bool writeTo(const QString& path);
    void showAddResult(Overlay::AddOutcome outcome);
    Overlay::AddHooks addHooks();
    // Commands of the menus and buttons.
    void OpenTitle_Click();
    void Horizontal_Click();
    void CoOrdinatesTitle_Click();
    void GatingBut_Click();
    void MeasNewCurve_Click();
    void Colors_Click();
    void ColoursTitle_Click();
    void PropertiesBut_Click();
    void PropertiesTitle_Click();
    void NewMeasurement_Click();
    void openCoOrdinates();

    class Interface;
    std::unique_ptr<Interface> m_graph;
    std::unique_ptr<Zyl::FrameCommands> m_frameCommands;
    int m_newForm = 0;
    bool m_frameClosing = false;
};
