#include "overlay/ui/OverlayGraph.h"

#include "ui/Windows.h"
#include "document/Module1State.h"

#include <QCloseEvent>

OverlayGraph::OverlayGraph(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(320, 240);
    m_limits[0] = {0, 500, -100, 100, 0};
    m_limits[1] = {20, 20000, -40, 10, -1};
    m_limits[2] = {20, 20000, -40, 10, -1};
    m_limits[3] = {10, 300, -40, 10, 0};
    m_limits[5] = {0, 500, -80, 0, 0};
    m_limits[6] = {20, 20000, -180, 180, -1};
}

OverlayGraph::~OverlayGraph()
{
    forgetMe();
}

void OverlayGraph::forgetMe()
{
    Module1::OverlayWindows.remove(OverlayIndex);
    Module1::ActiveMeasurementWindow.forget(this);
}

void OverlayGraph::SetFileName()
{
    FileName = QStringLiteral("NewOverlay ") + QString::number(Module1::NewOverlayCount);
    setWindowTitle(QStringLiteral("FileOverlay ") + FileName);
}

void OverlayGraph::OpenOverlaySub()
{
    show();
    raise();
}

OverlayGraph::Limits* OverlayGraph::shownLimits()
{
    switch (GraphShown) {
    case 1: return &m_limits[0];
    case 2: return &m_limits[1];
    case 3: return &m_limits[2];
    case 4:
    case 12: return &m_limits[3];
    case 6: return &m_limits[5];
    case 7: return &m_limits[6];
    case 10:
    case 11: return &m_limits[7];
    default: return nullptr;
    }
}

const OverlayGraph::Limits* OverlayGraph::shownLimits() const
{
    return const_cast<OverlayGraph*>(this)->shownLimits();
}

std::int32_t OverlayGraph::LowerX() const
{
    const Limits* l = shownLimits();
    return l ? l->lowerX : 0;
}

std::int32_t OverlayGraph::UpperX() const
{
    const Limits* l = shownLimits();
    return l ? l->upperX : 0;
}

std::int32_t OverlayGraph::LowerY() const
{
    if (GraphShown == 7)
        return -180;
    const Limits* l = shownLimits();
    return l ? l->lowerY : 0;
}

std::int32_t OverlayGraph::UpperY() const
{
    if (GraphShown == 7)
        return 180;
    const Limits* l = shownLimits();
    return l ? l->upperY : 0;
}

std::int16_t OverlayGraph::GetLog() const
{
    const Limits* l = shownLimits();
    return l ? l->log : 0;
}

void OverlayGraph::SetAxisLimits(std::int32_t& lowerX, std::int32_t& upperX, std::int32_t& lowerY,
                                 std::int32_t& upperY, bool& logX)
{
    Limits* l = shownLimits();
    if (!l)
        return;
    l->lowerX = lowerX;
    l->upperX = upperX;
    switch (GraphShown) {
    case 1:
        *l = {lowerX, upperX, -100, 100, 0};
        break;
    case 2:
        *l = {lowerX, upperX, lowerY, upperY, static_cast<std::int16_t>(logX ? -1 : 0)};
        break;
    case 3:
        *l = {lowerX, upperX, lowerY, upperY, -1};
        break;
    case 7:
        *l = {lowerX, upperX, -180, 180, static_cast<std::int16_t>(logX ? -1 : 0)};
        break;
    default: // 4, 12, 6, 10, 11
        *l = {lowerX, upperX, lowerY, upperY, 0};
        break;
    }
}

void OverlayGraph::closeEvent(QCloseEvent* event)
{
    forgetMe();
    event->accept();
}
