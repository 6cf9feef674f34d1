#pragma once
// The hourglass of one window: set and restored at most once each, so a
// window never leaves an override cursor behind whatever path its
// handlers take.

#include <QApplication>

namespace Zyl {

class BusyPointer {
public:
    ~BusyPointer() { set(false); }
    void set(bool busy)
    {
        if (busy == m_busy)
            return;
        m_busy = busy;
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    }
    bool isSet() const { return m_busy; }

private:
    bool m_busy = false;
};

} // namespace Zyl
