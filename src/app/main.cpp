#include "analysis/WarmUp.h"
#include "analysis/WorkArrays.h"
#include "app/ORV_32.h"
#include "document/Module1State.h"
#include "platform/dovrin/Workspace.h"
#include "ui/QtMessages.h"

#include <QApplication>

#include <memory>
#include <thread>

int main(int argc, char* argv[])
{
    // Before any thread starts: the warm-up's memory must serve this thread.
    Dovrin::ShareOneHeap();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZYL5"));
    QApplication::setOrganizationName(QStringLiteral("ZYL"));
    // Every library call of this thread keeps what it keeps in the
    // interface thread's work set, also the calls made outside the
    // recalculations (acquisition, overlays), so the thread holds one pool.
    const Dovrin::Workspace::Use interfaceLibrary(Analysis::InterfaceWork().Library);
    ORV_32 frame;
    Zyl::QtMessages messages(&frame);
    Zyl::SetMessageSink(&messages);
    // The first measurement's analyses would spend most of their time
    // making transform plans and band weights and touching fresh memory;
    // a thread of its own runs them once on a work set while the user sets
    // up (the frame has read the sample rate), and this thread takes the
    // set over between its events. Joined before the frame goes; a set
    // still queued then is dropped with the frame.
    const std::int32_t rateHz = Module1::SampleFrequency;
    const std::jthread warmUp([rateHz, &frame] {
        auto work = std::make_shared<Analysis::WorkArrays>();
        Analysis::WarmUp(rateHz, *work);
        QMetaObject::invokeMethod(
            &frame, [work] { Analysis::InterfaceWork().swap(*work); }, Qt::QueuedConnection);
    });
    frame.show();
    const int rc = app.exec();
    Zyl::SetMessageSink(nullptr);
    return rc;
}
