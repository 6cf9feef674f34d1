#include "document/ui/PropertiesForm.h"

#include "document/GraphWindow.h"
#include "document/Module1Services.h"

#include <QGuiApplication>
#include <QLayout>
#include <QLineEdit>
#include <QScreen>
#include <QShowEvent>

#include <algorithm>

PropertiesForm::PropertiesForm(QWidget* parent) : ToolWindow(parent)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Measurement Properties"));
    auto* layout = new QVBoxLayout(this);
    // A fixed border at the size the lines ask for at each showing.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setObjectName(QStringLiteral("Close"));
    m_close->setAutoDefault(false);
    connect(m_close, &QPushButton::clicked, this, &PropertiesForm::Close_Click);
    layout->addWidget(m_close);
    for (std::size_t k = 0; k < m_text.size(); ++k) {
        m_text[k] = new QLineEdit(this);
        m_text[k]->setObjectName(QStringLiteral("Text%1").arg(k + 1));
        layout->addWidget(m_text[k]);
    }
    layout->addStretch();
    // Lines 1 and 2 (channel mode, calibration file) are the program's own:
    // locked and set on a grey ground so they read as not editable.
    for (std::size_t k = 0; k < 2; ++k) {
        m_text[k]->setReadOnly(true);
        QPalette p = m_text[k]->palette();
        p.setColor(QPalette::Base, p.color(QPalette::Window));
        m_text[k]->setPalette(p);
    }
}

QString PropertiesForm::CaptionFor(const QString& activeWindowCaption)
{
    return modGetFNam::GetFileName(activeWindowCaption) + QStringLiteral(" - ") + QStringLiteral("Properties ");
}

void PropertiesForm::showEvent(QShowEvent* event)
{
    // A show by the window system (restoring the desktop) is no new use.
    if (!event->spontaneous())
        attachToActiveWindow();
    ToolWindow::showEvent(event);
}

void PropertiesForm::attachToActiveWindow()
{
    m_target = Module1::ActiveMeasurementWindow;
    m_targetGone.watch(m_target.object(), this, [this] { hide(); });
    reload();
}

void PropertiesForm::reload()
{
    setWindowTitle(CaptionFor(Module1::ActiveWindowCaption));
    GraphWindow* w = m_target.graph();
    if (!w) {
        for (QLineEdit* t : m_text)
            t->clear();
        return;
    }
    const QString lines[9] = {w->GetFormInfoOne(),   w->GetFormInfoTwo(),   w->GetFormInfoThree(),
                              w->GetForminfoFour(),  w->getFormInfoFive(),  w->GetFormInfoSix(),
                              w->GetFormInfoSeven(), w->GetFormInfoEight(), w->getForminfonine()};
    for (std::size_t k = 0; k < m_text.size(); ++k)
        m_text[k]->setText(lines[k]);
    fitLines();
}

void PropertiesForm::fitLines()
{
    // Every box as wide as the longest line, up to two thirds of the
    // screen, and showing its start: a box left scrolled to its end hides
    // the first letters. A longer line scrolls in its box: a window as wide
    // as its longest line would cover everything else, or reach past the
    // screen with its title bar's Close.
    int widest = 0;
    for (QLineEdit* t : m_text) {
        t->setCursorPosition(0);
        widest = std::max(widest, t->fontMetrics().horizontalAdvance(t->text()));
    }
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const int room = screen ? screen->availableGeometry().width() * 2 / 3 : widest + 16;
    const int width = std::min(widest + 16, room);
    for (QLineEdit* t : m_text)
        t->setMinimumWidth(width);
    // The window follows its lines at each showing, narrower too: a long
    // line on one window must not leave it wide for the next one's short
    // lines. The placement rule keeps it within the screen.
    if (QLayout* l = layout())
        l->activate();
    resize(sizeHint());
}

void PropertiesForm::writeBack()
{
    GraphWindow* w = m_target.graph();
    if (!w)
        return;
    w->SetFormInfoOne(m_text[0]->text());
    w->SetFormInfoTwo(m_text[1]->text());
    w->SetFormInfoThree(m_text[2]->text());
    w->SetFormInfoFour(m_text[3]->text());
    w->SetFormInfoFive(m_text[4]->text());
    w->SetFormInfoSix(m_text[5]->text());
    w->SetFormInfoSeven(m_text[6]->text());
    w->SetFormInfoEight(m_text[7]->text());
    w->SetFormInfoNine(m_text[8]->text());
}

void PropertiesForm::Close_Click()
{
    writeBack();
    hide();
}

void PropertiesForm::closeEvent(QCloseEvent* event)
{
    // Only a dialog in use has lines to give back; a hidden one closed at
    // shutdown holds the lines of its last showing.
    if (isVisible())
        writeBack();
    ToolWindow::closeEvent(event);
}
