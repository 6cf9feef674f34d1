/*
 * Builds the menu entries that the frame, the measurement windows and the overlay windows share,
 * and runs their commands. Each entry goes through add, which hands the owner's CommandMaker (or a
 * default that makes a plain QAction child of the owner) a handler that calls one member of this
 * object. RulesOf picks the captions, control names and buffer-dialog rule of the owner kind from
 * a fixed table. The handlers reach tool windows by name through Tool and either show them in
 * front or run them modal through GraphCommands::RunModal. Overlay and help entries forward to the
 * callbacks the owner handed in, and Frame() holds the one FrameServices of the program.
 */
#include "ui/FrameCommands.h"

#include "document/ContextIDs.h"
#include "ui/GraphCommands.h"
#include "ui/ToolWindow.h"
#include "ui/WindowInterfaces.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace Zyl {

namespace {

// What differs between the owners of the shared commands.
struct OwnerRules {
    const char* transferFunction; // the caption of File > New Measurement's first entry
    const char* deviceDesigner;   // the designer's caption
    const char* averageControl;   // the averaging entry's control name
    bool raiseBufferSetting;      // the buffer dialog brought to the front after it closed
};

// The three tables are built on the first call and live for the program; the return after the
// switch is reached only for a value outside the enum, which then gets the frame's rules.
const OwnerRules& RulesOf(FrameCommands::Owner kind)
{
    static const OwnerRules frame{"&Normal Transfer Function", "Device Designer", "AverageMenue", true};
    // Measurement windows differ from the others only in not raising the buffer dialog; overlay
    // windows differ only in the averaging control name "Average".
    static const OwnerRules measurement{"&Normal Tranfer Function", "&Device Designer", "AverageMenue", false};
    static const OwnerRules overlay{"&Normal Tranfer Function", "&Device Designer", "Average", true};
    switch (kind) {
    case FrameCommands::Owner::Frame:
        return frame;
    case FrameCommands::Owner::MeasurementWindow:
        return measurement;
    case FrameCommands::Owner::OverlayWindow:
        return overlay;
    }
    return frame;
}

void ShowInFront(QWidget* window)
{
    if (!window)
        return;
    window->show();
    window->raise();
}

} // namespace

FrameServices& Frame()
{
    // A function-local static, so every caller shares one instance created on the first call; its
    // functions stay empty until something assigns them.
    static FrameServices services;
    return services;
}

FrameCommands::FrameCommands(QWidget* owner, Owner kind, OwnCommands own)
    : m_owner(owner), m_kind(kind), m_own(std::move(own))
{
    if (!m_own.make) {
        // The default maker parents both the action and its connection to the owner, so the
        // handler is disconnected when the owner goes.
        m_own.make = [owner](const char* controlName, const QString& caption, std::function<void()> handler) {
            auto* act = new QAction(caption, owner);
            act->setObjectName(QString::fromLatin1(controlName));
            if (handler)
                QObject::connect(act, &QAction::triggered, owner, [handler = std::move(handler)] { handler(); });
            return act;
        };
    }
}

QAction* FrameCommands::add(QMenu* menu, const char* controlName, const QString& caption,
                            void (FrameCommands::*handler)())
{
    // The lambda keeps this and the member pointer, so triggering the action runs that member on
    // this object; this object must therefore outlive the action.
    QAction* act = m_own.make(controlName, caption, [this, handler] { (this->*handler)(); });
    menu->addAction(act);
    return act;
}

QMenu* FrameCommands::addNewMeasurement(QMenu* file)
{
    const OwnerRules& rules = RulesOf(m_kind);
    QMenu* sub = file->addMenu(QObject::tr("&New Measurement"));
    // The submenu's own action gets a control name too, so the submenu can be found by name like
    // its entries.
    sub->menuAction()->setObjectName(QStringLiteral("NewMeasurementTitle"));
    add(sub, "FFR", QObject::tr(rules.transferFunction), &FrameCommands::newTransferFunction);
    add(sub, "Distortion", QObject::tr("&Distortion"), &FrameCommands::distortion);
    add(sub, "ToneGen", QObject::tr("&Tone Generator"), &FrameCommands::toneGenerator);
    add(sub, rules.averageControl, QObject::tr("&Average"), &FrameCommands::average);
    add(file, "DeviDesigner", QObject::tr(rules.deviceDesigner), &FrameCommands::deviceDesigner);
    return sub;
}

void FrameCommands::addOverlayCommands(QMenu* overlay)
{
    add(overlay, "NewOverlay", QObject::tr("&New"), &FrameCommands::newOverlay);
    add(overlay, "OpenOverlay", QObject::tr("&Open"), &FrameCommands::openOverlay);
}

QAction* FrameCommands::addBufferSetting(QMenu* tools)
{
    return add(tools, "BufferAdjust", QObject::tr("&Sound Card Buffer Setting"), &FrameCommands::bufferSetting);
}

QMenu* FrameCommands::addHelpMenu(QMenuBar* bar)
{
    QMenu* help = bar->addMenu(QObject::tr("&Help"));
    add(help, "HelpTopics", QObject::tr("&Help Topics"), &FrameCommands::helpTopics);
    return help;
}

void FrameCommands::newTransferFunction()
{
    ShowAcquisitionWindow(true);
}

void FrameCommands::ShowAcquisitionWindow(bool prepareSignals)
{
    // A QPointer, because PrepareAllSignals lets events through and the window may be deleted
    // meanwhile; the cast gives nullptr when no acquisition window is registered under that name.
    QPointer<ToolWindow> window = Tool("RecPlayfrm");
    auto* rec = dynamic_cast<AcquisitionWindow*>(window.data());
    if (!rec)
        return;
    rec->ClearHeadRoom();
    // The preparation lets events through while it builds: the window is
    // shown only if it is still there afterwards.
    if (prepareSignals)
        rec->PrepareAllSignals();
    if (!window)
        return;
    ShowInFront(window);
    window->activateWindow();
}

void FrameCommands::distortion()
{
    // The owner is held by QPointer so that the cursor is not reset on a widget deleted during the
    // modal run.
    const QPointer<QWidget> owner = m_owner;
    if (owner)
        owner->setCursor(Qt::WaitCursor);
    GraphCommands::RunModal(Tool("DistForm"));
    if (owner)
        owner->unsetCursor();
}

void FrameCommands::toneGenerator()
{
    GraphCommands::RunModal(Tool("ToneGenerator"));
}

void FrameCommands::average()
{
    if (auto* average = dynamic_cast<AveragingWindow*>(Tool("Average")))
        average->openAfresh();
}

void FrameCommands::deviceDesigner()
{
    ShowInFront(Tool("DeviceDesigner"));
}

void FrameCommands::bufferSetting()
{
    // Held by QPointer, since the modal run may delete the dialog; it is raised afterwards only if
    // it still exists and has not been unloaded.
    QPointer<ToolWindow> dialog = Tool("BufferSetting");
    if (!dialog)
        return;
    GraphCommands::RunModal(dialog);
    if (RulesOf(m_kind).raiseBufferSetting && dialog && !dialog->isUnloaded())
        dialog->raise();
}

void FrameCommands::newOverlay()
{
    if (m_own.newOverlay)
        m_own.newOverlay();
}

void FrameCommands::openOverlay()
{
    if (m_own.openOverlay)
        m_own.openOverlay();
}

void FrameCommands::helpTopics()
{
    if (m_own.helpTopics) {
        m_own.helpTopics();
        return;
    }
    // A helpTopics callback wins over helpContext; with neither callback, or a context of 0,
    // nothing opens.
    const std::int32_t context = m_own.helpContext ? m_own.helpContext() : 0;
    if (context != 0)
        ContextIDs::ShowHelpContext(context);
}

} // namespace Zyl
