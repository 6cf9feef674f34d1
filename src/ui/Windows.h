#pragma once
// The keyed collections of open measurement and overlay windows.
//
// A window's key is its window number in decimal without blank or sign
// (MeasurementWindowCount or OverlayWindowCount just after it was
// incremented); numbers are never reused in a run. A window removes its
// own key when it closes. Entries are guarded: a window destroyed without
// removing its key reads as absent and is dropped on the next look-up, so
// the collections never hand out a dangling pointer.

#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <vector>

class MainGraph;
class OverlayGraph;

namespace Zyl {

template <class W>
class WindowCollection {
public:
    static QString keyFor(int number) { return QString::number(number); }

    void add(int number, W* window) { m_items.insert(keyFor(number), QPointer<W>(window)); }
    void remove(const QString& key) { m_items.remove(key); }
    void remove(int number) { remove(keyFor(number)); }
    void clear() { m_items.clear(); }

    // nullptr when no live window has that key.
    W* item(const QString& key)
    {
        prune();
        auto it = m_items.constFind(key);
        return it == m_items.constEnd() ? nullptr : it->data();
    }
    W* item(int number) { return item(keyFor(number)); }

    int count()
    {
        prune();
        return static_cast<int>(m_items.size());
    }
    QStringList keys()
    {
        prune();
        return m_items.keys();
    }
    // Live windows in ascending key order.
    std::vector<W*> windows()
    {
        prune();
        std::vector<int> numbers;
        for (auto it = m_items.constBegin(); it != m_items.constEnd(); ++it)
            numbers.push_back(it.key().toInt());
        std::sort(numbers.begin(), numbers.end());
        std::vector<W*> out;
        for (int n : numbers)
            out.push_back(m_items.value(keyFor(n)).data());
        return out;
    }

private:
    void prune()
    {
        for (auto it = m_items.begin(); it != m_items.end();) {
            if (it->isNull())
                it = m_items.erase(it);
            else
                ++it;
        }
    }
    QMap<QString, QPointer<W>> m_items;
};

} // namespace Zyl

namespace Module1 {

// Inline so that window folders reach them without linking the frame.
inline Zyl::WindowCollection<MainGraph> MeasurementWindows;
inline Zyl::WindowCollection<OverlayGraph> OverlayWindows;

} // namespace Module1
