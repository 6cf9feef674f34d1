#include "app/ORV_32.h"
#include "ui/QtMessages.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZYL5"));
    QApplication::setOrganizationName(QStringLiteral("ZYL"));
    ORV_32 frame;
    Zyl::QtMessages messages(&frame);
    Zyl::SetMessageSink(&messages);
    frame.show();
    const int rc = app.exec();
    Zyl::SetMessageSink(nullptr);
    return rc;
}
