#include "analysis/WorkArrays.h"
#include "app/ORV_32.h"
#include "document/Module1State.h"
#include "platform/dovrin/Dovrin.h"
#include "platform/dovrin/Workspace.h"
#include "platform/files/QtSettingsFolder.h"
#include "ui/QtMessages.h"

#include <QApplication>

#include <thread>

int main(int argc, char* argv[])
{
    // Before any part of Qt looks at its own settings file.
    const Files::QtSettingsFolder qtSettings;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZYL5"));
    QApplication::setOrganizationName(QStringLiteral("ZYL"));
    // Every library call of this thread keeps what it keeps in the
    // interface thread's work set, also the calls made outside the
    // recalculations (acquisition, overlays), so the thread holds one pool.
    const Dovrin::Workspace::Use interfaceLibrary(Analysis::InterfaceWork().Library);
    // What the start-up itself says (a settings file set aside) comes
    // before there is a frame to own its box.
    Zyl::QtMessages startUp;
    Zyl::SetMessageSink(&startUp);
    ORV_32 frame;
    Zyl::QtMessages messages(&frame);
    Zyl::SetMessageSink(&messages);
    // The first measurement's analyses would spend most of their time
    // making transform plans; a thread of its own makes them while the user
    // sets up (the frame has read the sample rate), and keeps nothing else.
    // Joined before the frame goes.
    const std::int32_t rateHz = Module1::SampleFrequency;
    const std::jthread warmUp([rateHz] { Dovrin::WarmUp(rateHz); });
    frame.show();
    const int rc = app.exec();
    Zyl::SetMessageSink(nullptr);
    return rc;
}
