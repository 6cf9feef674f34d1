#include "app/PropertiesForm.h"

#include "document/GraphWindow.h"
#include "document/Module1Services.h"
#include "document/Module1State.h"

#include <QLineEdit>

PropertiesForm::PropertiesForm(QWidget* parent) : ToolWindow(parent)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("Close"));
    connect(close, &QPushButton::clicked, this, [this] { this->close(); });
    layout->addWidget(close);
    // The object names run Text1 to Text9, as text(k) counts from 1, while m_text counts from 0.
    for (std::size_t k = 0; k < m_text.size(); ++k) {
        m_text[k] = new QLineEdit(this);
        m_text[k]->setObjectName(QStringLiteral("Text%1").arg(k + 1));
        layout->addWidget(m_text[k]);
    }
    // Lines 1 and 2 (channel mode, calibration file) are the program's own.
    m_text[0]->setReadOnly(true);
    m_text[1]->setReadOnly(true);
    setWindowTitle(CaptionFor(Module1::ActiveWindowCaption));
}

QString PropertiesForm::CaptionFor(const QString& activeWindowCaption)
{
    return modGetFNam::GetFileName(activeWindowCaption) + QStringLiteral(" - ") + QStringLiteral("Properties ");
}

void PropertiesForm::showEvent(QShowEvent* event)
{
    // The lines are refilled before the base class handles the show.
    reload();
    ToolWindow::showEvent(event);
}

void PropertiesForm::reload()
{
    setWindowTitle(CaptionFor(Module1::ActiveWindowCaption));
    GraphWindow* w = Module1::ActiveMeasurementWindow.graph();
    // With no active graph window only the title changes; the line edits keep the text they last
    // had.
    if (!w)
        return;
    // Nine getters for the nine line edits; the loop below indexes both arrays with the same k.
    const QString lines[9] = {w->GetFormInfoOne(),   w->GetFormInfoTwo(),    w->GetFormInfoThree(),
                              w->GetForminfoFour(),  w->getFormInfoFive(),   w->GetFormInfoSix(),
                              w->GetFormInfoSeven(), w->GetFormInfoEight(),  w->getForminfonine()};
    for (std::size_t k = 0; k < m_text.size(); ++k)
        m_text[k]->setText(lines[k]);
}
