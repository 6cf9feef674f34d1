/*
 * Paints colour fields and runs the colour dialog built from them. Colours stay as 0x00BBGGRR
 * integers, converted by ToQColor and FromQColor. The dialog lays out ten fields, each tied to one
 * ColourTable entry by its entry number. Loading fills the fields from the table. A click asks for
 * a colour, copies every field back into the table and repaints the plots.
 */
#include "document/ui/ColorForm.h"

#include "ui/Dialogs.h"
#include "ui/GraphCanvas.h"
#include "display/RepaintState.h"
#include "document/Messages.h"
#include "document/Module1Services.h"
#include "document/Module1State.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>

#include <optional>

ColourPicture::ColourPicture(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void ColourPicture::setColour(std::int32_t bgr)
{
    m_colour = bgr;
    update();
}

void ColourPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Shrunk by one pixel so the outline drawn by drawRect stays inside the widget on the right
    // and bottom edges.
    const QRect r = rect().adjusted(0, 0, -1, -1);
    p.fillRect(r, ColorForm::ToQColor(m_colour));
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(r);
}

QColor ColorForm::ToQColor(std::int32_t bgr)
{
    // The low byte is red, so 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF.
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

std::int32_t ColorForm::FromQColor(const QColor& c)
{
    return Zyl::Rgb(c.red(), c.green(), c.blue());
}

ColorForm::ColorForm(QWidget* parent) : ToolWindow(parent)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Color Selection"));

    // Fields in the dialog's order, top to bottom; the grid face sits last
    // and stays hidden.
    struct Row {
        int entry;
        const char* caption;
    };
    static constexpr Row rows[] = {{1, "Background"}, {3, "Curve1"},   {4, "Curve2"},  {5, "Curve 3"},
                                   {6, "Curve 4"},    {7, "Curve 5"},  {8, "Curve 6"}, {9, "Curve 7"},
                                   {10, "Curve 8"},   {2, "Grid Face"}};
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);
    int line = 0;
    for (const Row& row : rows) {
        // The slot comes from the entry number, not the row, so field k is always at index k-1;
        // the grid face (entry 2) sits on the last row but in slot 1.
        const auto i = static_cast<std::size_t>(row.entry - 1);
        auto* picture = new ColourPicture(this);
        picture->setObjectName(QStringLiteral("Picture%1").arg(row.entry));
        auto* label = new QLabel(QString::fromLatin1(row.caption), this);
        m_picture[i] = picture;
        m_label[i] = label;
        grid->addWidget(picture, line, 0);
        grid->addWidget(label, line, 1);
        ++line;
        const int entry = row.entry;
        // entry is copied into the lambda because row changes with each pass of the loop.
        connect(picture, &QAbstractButton::clicked, this, [this, entry] { Picture_Click(entry); });
    }
    // Slot 0 is the Background caption (entry 1), the only caption that takes clicks through the
    // filter.
    m_label[0]->setObjectName(QStringLiteral("Label1"));
    m_label[0]->installEventFilter(this);
    m_label[1]->setObjectName(QStringLiteral("Label2"));
    // Slot 1 is entry 2, the grid face.
    m_picture[1]->hide();
    m_label[1]->hide();
    layout->addLayout(grid);

    m_saveAsDefault = new QCheckBox(QStringLiteral("Save As Default"), this);
    m_saveAsDefault->setObjectName(QStringLiteral("SaveAsDefault"));
    m_saveAsDefault->setToolTip(QStringLiteral("Save colors as default choice"));
    m_saveAsDefault->setChecked(true);
    layout->addWidget(m_saveAsDefault);
}

void ColorForm::onLoad()
{
    // Only entries 1 to 10 are read; the table's entries 0 and 11 are never touched here.
    for (int k = 1; k <= 10; ++k)
        Picture(k)->setColour(Module1::ColourTable[static_cast<std::size_t>(k)]);
    m_saveAsDefault->setChecked(true);
}

void ColorForm::showEvent(QShowEvent* event)
{
    ToolWindow::showEvent(event);
    // Showing the dialog already pushes the table's colours to the plots, before any choice is
    // made.
    announceColours();
}

bool ColorForm::eventFilter(QObject* watched, QEvent* event)
{
    // The caption "Background" answers a click like its field.
    if (watched == m_label[0] && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Picture_Click(1);
        return true;
    }
    return ToolWindow::eventFilter(watched, event);
}

void ColorForm::Picture_Click(int k)
{
    // Entry 2 is refused because the grid face only follows the background.
    if (k < 1 || k > 10 || k == 2)
        return;
    const std::optional<QColor> chosen = Zyl::Dialogs().colour(this, m_lastChosen);
    if (!chosen || !chosen->isValid())
        return;
    m_lastChosen = *chosen;
    const std::int32_t bgr = FromQColor(*chosen);
    Picture(k)->setColour(bgr);
    // Keeps the hidden grid face equal to the background.
    if (k == 1)
        Picture(2)->setColour(bgr);
    // Every field is written back, not just field k.
    storeFieldsInTable();
    announceColours();
}

void ColorForm::storeFieldsInTable()
{
    for (int k = 1; k <= 10; ++k)
        Module1::ColourTable[static_cast<std::size_t>(k)] = Picture(k)->colour();
}

void ColorForm::announceColours()
{
    Module1::LastBackColour = Module1::ColourTable[1];
    Module1::LastGridColour = Module1::ColourTable[2];
    Module1::ColoursChanged = 1;
    GraphCanvas::RepaintAll();
}

void ColorForm::closeEvent(QCloseEvent* event)
{
    // A failed save only warns; the close still goes ahead.
    if (m_saveAsDefault->isChecked()) {
        QString error;
        if (!Module1::SaveColourTable(&error))
            Zyl::ShowWarning(QStringLiteral("The colours could not be saved as default: %1.").arg(error));
    }
    ToolWindow::closeEvent(event);
}
