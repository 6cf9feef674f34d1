#pragma once
// The main window: a multiple-document frame that owns the measurement and
// overlay windows and the tool windows.

#include <QMainWindow>

class QMdiArea;

class ORV_32 : public QMainWindow {
    Q_OBJECT
public:
    explicit ORV_32(QWidget* parent = nullptr);

    // "ZYL version 5.986 " followed by the project's web address.
    static QString mainCaption();

    QMdiArea* mdiArea() const { return m_mdi; }

private:
    QMdiArea* m_mdi;
};
