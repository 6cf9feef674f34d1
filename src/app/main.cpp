#include "app/ORV_32.h"
#include "document/Module1State.h"
#include "platform/dovrin/Dovrin.h"
#include "ui/QtMessages.h"

#include <QApplication>

#include <thread>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZYL5"));
    QApplication::setOrganizationName(QStringLiteral("ZYL"));
    ORV_32 frame;
    Zyl::QtMessages messages(&frame);
    Zyl::SetMessageSink(&messages);
    // The first measurement's analyses would spend most of their time
    // making transform plans and band weights; they are made while the user
    // sets up (the frame has read the sample rate). Joined before the frame
    // goes.
    const std::jthread warmUp([rateHz = Module1::SampleFrequency] { Dovrin::WarmUp(rateHz); });
    frame.show();
    const int rc = app.exec();
    Zyl::SetMessageSink(nullptr);
    return rc;
}
