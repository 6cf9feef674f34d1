#include "app/ORV_32.h"

#include <QMdiArea>

ORV_32::ORV_32(QWidget* parent) : QMainWindow(parent), m_mdi(new QMdiArea(this))
{
    setCentralWidget(m_mdi);
    setWindowTitle(mainCaption());
    move(0, 0);
    resize(1024, 768);
}

QString ORV_32::mainCaption()
{
    return QStringLiteral("ZYL version 5.986 https://zyl-acoustics.org");
}
