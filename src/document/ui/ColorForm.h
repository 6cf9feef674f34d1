#pragma once
// The colour dialog "Color Selection": the background colour of the plots
// and the colours of curves 1 to 8, kept in Module1::ColourTable.
//
// Each colour field shows one table entry; clicking it asks for a colour
// and, when one was chosen, stores the fields back into entries 1 to 10.
// Choosing the background also sets the hidden grid-face field (entry 2),
// so grid face and background stay equal. A cancelled choice changes
// nothing. Closing the dialog by its frame writes entries 0 to 11 to the
// colour file when "Save As Default" is ticked; the frame writes the same
// file at every shutdown anyway.
//
// The graph windows take the new colours at their next repaint: the
// dialog asks every plot picture for one, and sets the shared repaint
// values so that the next plain repaint is a full one.

#include "ui/ToolWindow.h"

#include <QAbstractButton>
#include <QColor>

#include <array>
#include <cstdint>

class QCheckBox;

// One colour field: a framed patch of its colour that reacts to a click.
class ColourPicture : public QAbstractButton {
    Q_OBJECT
public:
    explicit ColourPicture(QWidget* parent = nullptr);
    void setColour(std::int32_t bgr);
    std::int32_t colour() const { return m_colour; }
    QSize sizeHint() const override { return {41, 21}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::int32_t m_colour = 0; // 0x00BBGGRR
};

class ColorForm : public ToolWindow {
    Q_OBJECT
public:
    explicit ColorForm(QWidget* parent = nullptr);

    // Fills the fields from the colour table.
    void onLoad() override;
    // Its close saves the colours when asked to.
    bool closesOnEscape() const override { return true; }

    // Field k (1..10) shows ColourTable entry k; 2 is the hidden grid face.
    ColourPicture* Picture(int k) const { return m_picture[static_cast<std::size_t>(k - 1)]; }
    QLabel* Label(int k) const { return m_label[static_cast<std::size_t>(k - 1)]; }
    QCheckBox* SaveAsDefault() const { return m_saveAsDefault; }

    // A click on field k (1 = background, 3..10 = curves).
    void Picture_Click(int k);

    static QColor ToQColor(std::int32_t bgr);
    static std::int32_t FromQColor(const QColor& c);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void storeFieldsInTable();
    void announceColours();

    std::array<ColourPicture*, 10> m_picture{};
    std::array<QLabel*, 10> m_label{};
    QCheckBox* m_saveAsDefault = nullptr;
    // The system colour dialog of the original started from its last
    // answer (black before the first); the chooser is given the same.
    QColor m_lastChosen = Qt::black;
};
