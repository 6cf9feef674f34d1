#pragma once
// The overlay window: up to eight curves of several measurements per view.
// Placeholder window: it lives in the frame's area under its number, has
// its name, caption, information lines and axis limits, and leaves
// OverlayWindows and the active-window reference when it closes; curve
// sets, overlay files and drawing come with the overlay subsystem.

#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>

class OverlayGraph : public QWidget {
    Q_OBJECT
public:
    explicit OverlayGraph(QWidget* parent = nullptr);
    ~OverlayGraph() override;

    // Public variables.
    std::int32_t OverlayIndex = 0; // key in OverlayWindows
    QString FileName;
    std::int32_t GraphShown = 1; // 1, 2, 3, 4, 6 or 7
    std::int32_t SequentialTrue = 0;

    // FileName := "NewOverlay " + NewOverlayCount; caption "FileOverlay "
    // + FileName. The caller has incremented the counter.
    void SetFileName();
    void SetNewForm() { m_newForm = 1; }
    // Shows the window and (with the overlay subsystem) asks for a file.
    void OpenOverlaySub();

    QString GetFormInfoOne() const { return m_info[0]; }
    QString GetFormInfoTwo() const { return m_info[1]; }
    QString GetFormInfoThree() const { return m_info[2]; }
    QString GetForminfoFour() const { return m_info[3]; }
    QString getFormInfoFive() const { return m_info[4]; }
    QString GetFormInfoSix() const { return m_info[5]; }
    QString GetFormInfoSeven() const { return m_info[6]; }
    QString GetFormInfoEight() const { return m_info[7]; }
    QString getForminfonine() const { return m_info[8]; }
    void SetFormInfoOne(const QString& s) { m_info[0] = s; }
    void SetFormInfoTwo(const QString& s) { m_info[1] = s; }
    void SetFormInfoThree(const QString& s) { m_info[2] = s; }
    void SetFormInfoFour(const QString& s) { m_info[3] = s; }
    void SetFormInfoFive(const QString& s) { m_info[4] = s; }
    void SetFormInfoSix(const QString& s) { m_info[5] = s; }
    void SetFormInfoSeven(const QString& s) { m_info[6] = s; }
    void SetFormInfoEight(const QString& s) { m_info[7] = s; }
    void SetFormInfoNine(const QString& s) { m_info[8] = s; }

    // Limits of the shown view; view 7 has y -180..180; views the overlay
    // does not know give 0.
    std::int32_t LowerX() const;
    std::int32_t UpperX() const;
    std::int32_t LowerY() const;
    std::int32_t UpperY() const;
    std::int16_t GetLog() const; // -1 logarithmic, 0 linear
    std::int32_t GetDownSampleFactor() const { return m_downSampleFactor; }
    // Stores limits into the shown view's record as that view allows (no
    // redraw).
    void SetAxisLimits(std::int32_t& lowerX, std::int32_t& upperX, std::int32_t& lowerY,
                       std::int32_t& upperY, bool& logX);
    void RefreshGraph() { update(); }
    void LoadGraphics() { update(); }
    void Export_Click() {}
    QWidget* Picture1() const { return const_cast<OverlayGraph*>(this); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct Limits {
        std::int32_t lowerX = 0, upperX = 0, lowerY = 0, upperY = 0;
        std::int16_t log = 0;
    };
    Limits* shownLimits();
    const Limits* shownLimits() const;
    void forgetMe();

    std::array<QString, 11> m_info;
    std::array<Limits, 8> m_limits{};
    std::int32_t m_downSampleFactor = 1;
    int m_newForm = 0;
};
