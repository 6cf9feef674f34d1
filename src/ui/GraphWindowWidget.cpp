#include "ui/GraphWindowWidget.h"

#include "document/Messages.h"
#include "document/Module1Services.h"

#include "ui/GraphCanvas.h"
#include "ui/GraphCommands.h"
#include "ui/WindowLifetime.h"

#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QPointer>

namespace Zyl {

namespace {

// The designed size, 11880 x 6948 twips at 15 twips per pixel.
constexpr int kDesignWidth = 792;
constexpr int kDesignHeight = 463;

} // namespace

GraphWindowWidget::GraphWindowWidget(QWidget* parent) : QWidget(parent)
{
    resize(kDesignWidth, kDesignHeight);
}

GraphWindowWidget::~GraphWindowWidget() = default;

QAction* GraphWindowWidget::action(const QString& controlName) const
{
    return m_commands ? m_commands->action(controlName) : nullptr;
}

QToolButton* GraphWindowWidget::button(const QString& controlName) const
{
    return m_commands ? m_commands->button(controlName) : nullptr;
}

QWidget* GraphWindowWidget::Picture1() const
{
    return m_plot;
}

QMdiSubWindow* GraphWindowWidget::subWindow() const
{
    return qobject_cast<QMdiSubWindow*>(parentWidget());
}

QSize GraphWindowWidget::sizeHint() const
{
    return QSize(kDesignWidth, kDesignHeight);
}

void GraphWindowWidget::closeWithoutQuestion()
{
    m_closeAgreed = true;
    if (QMdiSubWindow* sub = subWindow())
        sub->close();
    else
        close();
}

bool GraphWindowWidget::SaveToOwnFile(const QString& path, const std::function<bool()>& saveAs,
                                      const std::function<bool(const QString&)>& write) const
{
    if (!m_ownFile || path.trimmed().isEmpty())
        return saveAs();
    if (Module1::FileExists(path)) {
        const Zyl::MsgAnswer answer =
            Zyl::AskWarning(path + QStringLiteral(" Already Exists, Overwrite ?"), Zyl::MsgButtons::YesNo);
        if (answer != Zyl::MsgAnswer::Yes)
            return false;
    }
    return write(path);
}

bool GraphWindowWidget::CloseAllAsked(const std::vector<GraphWindowWidget*>& windows)
{
    // Guarded: a question or dialog runs an event loop, in which a window
    // may go away.
    std::vector<QPointer<GraphWindowWidget>> guarded(windows.begin(), windows.end());
    for (const QPointer<GraphWindowWidget>& w : guarded) {
        if (w && !w->QueryUnload(true))
            return false;
    }
    for (const QPointer<GraphWindowWidget>& w : guarded) {
        if (w)
            w->closeWithoutQuestion();
    }
    return true;
}

void GraphWindowWidget::closeEvent(QCloseEvent* event)
{
    if (!m_closeAgreed && !QueryUnload(false)) {
        event->ignore();
        return;
    }
    m_closeAgreed = true;
    windowClosed();
    event->accept();
    m_closed = true;
    // Gone for the user now, whenever Qt gets to deleting it.
    AnnounceGone(this);
}

void GraphWindowWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!m_plot)
        return;
    // The menus are in the frame's bar: the plot starts at the top.
    const QRect r = GraphCommands::PlotRect(size(), 0);
    // A window too small for a plot shows its button row alone; a plot
    // squeezed past its axes would draw only its top grid lines.
    if (!r.isEmpty()) {
        m_plot->setGeometry(r);
        m_plot->setPictureTop(r.top());
    }
    m_plot->setVisible(!r.isEmpty());
    plotPlaced();
    // Lefts and sizes as designed; only the row's top follows the plot,
    // and a window too narrow for the row cuts it into the overflow menu.
    if (m_commands)
        m_commands->layoutButtons(r.top() + r.height() + 1, 5, width());
}

void GraphWindowWidget::mousePressEvent(QMouseEvent* event)
{
    // A click on the window's own surface stops a cursor moved by key.
    if (m_plot)
        m_plot->stopCursorTimers();
    QWidget::mousePressEvent(event);
}

void GraphWindowWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange) {
        // A cursor started with an arrow key stops when another window
        // takes over.
        if (m_plot)
            m_plot->stopCursorTimers();
        if (isActiveWindow())
            windowActivated();
    }
    QWidget::changeEvent(event);
}

void GraphWindowWidget::focusInEvent(QFocusEvent* event)
{
    windowFocused();
    QWidget::focusInEvent(event);
}

} // namespace Zyl
