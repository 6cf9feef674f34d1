#include "analysis/WarmUp.h"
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
    // sets up (the frame has read the sample rate), then the analyses run
    // once between the frame's events, so what the analysing thread keeps
    // for itself exists too. Joined before the frame goes; a warm-up still
    // queued then is dropped with the frame.
    const std::int32_t rateHz = Module1::SampleFrequency;
    const std::jthread warmUp([rateHz, &frame] {
        Dovrin::WarmUp(rateHz);
        QMetaObject::invokeMethod(&frame, [rateHz] { Analysis::WarmUp(rateHz); }, Qt::QueuedConnection);
    });
    frame.show();
    const int rc = app.exec();
    Zyl::SetMessageSink(nullptr);
    return rc;
}
