/*
 * Registers every tool window class with the ToolWindows registry under its meta-object class
 * name, with a factory and an optional placement callback, after making the frame their parent
 * widget. StartUpToolWindows lists the names the frame creates, in order, when it loads.
 * ShutdownToolWindows lists those it unloads, in a different order, before releasing all of them.
 * Each listed name must equal the class name a Define call registered, or the registry has nothing
 * under it. Classes defined but absent from the start-up list are created only when first asked
 * for.
 */
#include "app/ToolWindowList.h"

#include "document/ui/BufferSetting.h"
#include "document/ui/ColorForm.h"
#include "document/ui/PropertiesForm.h"
#include "ui/ToolWindow.h"

#include "acquisition/ui/CDCalibrationForm.h"
#include "acquisition/ui/MicSpeaker.h"
#include "acquisition/ui/RecPlayfrm.h"
#include "acquisition/ui/SLPCalibrationForm.h"
#include "acquisition/ui/SeqForm.h"
#include "acquisition/ui/TestSignalProgress.h"
#include "acquisition/ui/ToneGenerator.h"
#include "analysis/ui/CSDWindow.h"
#include "analysis/ui/ETC.h"
#include "analysis/ui/ImpulseControl.h"
#include "analysis/ui/LinearFrequencyControl.h"
#include "analysis/ui/LogFreqControl.h"
#include "analysis/ui/LowFrequencyControl.h"
#include "analysis/ui/PhaseControl.h"
#include "analysis/ui/RT60Control.h"
#include "designer/ui/DeviceDesigner.h"
#include "display/ui/CoOrdinates.h"
#include "display/ui/DataExport.h"
#include "display/ui/TDCSDForm.h"
#include "display/ui/TDLFForm.h"
#include "distortion/ui/DistForm.h"
#include "distortion/ui/PSDForm.h"
#include "mixer/ui/Mixer.h"
#include "overlay/ui/Average.h"
#include "overlay/ui/OverlayUpdate.h"
#include "overlay/ui/Overlayparms.h"

namespace Zyl {

namespace {

// Twips as the windows' sizes are given, at 15 twips a pixel.
constexpr int Px(int twips)
{
    // Integer division truncates: Px(48) is 3, Px(100) is 6, Px(3000) is 200 and Px(5500) is 366
    // (5500 / 15 is 366.67).
    return twips / 15;
}

template <class W>
void Define(QWidget* frame, ToolWindowRegistry::Placement place = {})
{
    // The key is W's class name as moc records it, so renaming a class changes the name the lists
    // below must use.
    ToolWindows().define(
        QString::fromLatin1(W::staticMetaObject.className()),
        [](QWidget* parent) -> ToolWindow* { return new W(parent); }, std::move(place));
    (void)frame;
}

// The screen's top left while the frame is not shown yet; showing keeps
// a tool window inside the frame's area, so it opens at that area's top
// left, below the menus.
void AtTopLeft(ToolWindow* w)
{
    w->move(0, 0);
}

} // namespace

void DefineToolWindows(QWidget* frame)
{
    // The parent is set before any definition, so windows made later are children of the frame.
    ToolWindows().setParentWidget(frame);
    Define<SeqForm>(frame, AtTopLeft);
    Define<PropertiesForm>(frame, [frame](ToolWindow* w) {
        // Centred on the frame's middle, less half its designed left (48
        // twips), just below the frame's top.
        const QPoint at = frame ? frame->pos() : QPoint();
        const int width = frame ? frame->width() : 0;
        // For a frame at (100, 50) that is 1000 wide: x is 100 + 500 - 3 / 2 = 599 (3 / 2
        // truncates to 1), y is 56, and the size is 200 by 366. With no frame the window goes to
        // (-1, 6).
        w->setGeometry(at.x() + width / 2 - Px(48) / 2, at.y() + Px(100), Px(3000), Px(5500));
    });
    Define<MicSpeaker>(frame);
    Define<CSDWindow>(frame);
    Define<RecPlayfrm>(frame, AtTopLeft);
    Define<SLPCalibrationForm>(frame, AtTopLeft);
    // This callback only sets the title; it does not move the window.
    Define<CoOrdinates>(frame, [](ToolWindow* w) { w->setWindowTitle(QStringLiteral("Co-Ordinate Axis Limits")); });
    Define<ImpulseControl>(frame);
    Define<LinearFrequencyControl>(frame);
    Define<LowFrequencyControl>(frame);
    Define<RT60Control>(frame);
    Define<LogFreqControl>(frame);
    Define<PhaseControl>(frame);
    Define<TDLFForm>(frame);
    Define<TDCSDForm>(frame);
    Define<Average>(frame);
    Define<CDCalibrationForm>(frame);
    Define<BufferSetting>(frame);
    Define<PSDForm>(frame);
    Define<TestSignalProgress>(frame);
    Define<DistForm>(frame);
    Define<Mixer>(frame);
    // Single instances that load on first use.
    Define<ETC>(frame);
    Define<DataExport>(frame);
    Define<DeviceDesigner>(frame);
    Define<ToneGenerator>(frame);
    Define<OverlayUpdate>(frame);
    Define<Overlayparms>(frame);
    Define<ColorForm>(frame);
}

// The frame creates these, in this order, at start-up.
QStringList StartUpToolWindows()
{
    return {
        QStringLiteral("SeqForm"),
        QStringLiteral("PropertiesForm"),
        QStringLiteral("MicSpeaker"),
        QStringLiteral("CSDWindow"),
        QStringLiteral("RecPlayfrm"),
        QStringLiteral("SLPCalibrationForm"),
        QStringLiteral("CoOrdinates"),
        QStringLiteral("ImpulseControl"),
        QStringLiteral("LinearFrequencyControl"),
        QStringLiteral("LowFrequencyControl"),
        QStringLiteral("RT60Control"),
        QStringLiteral("LogFreqControl"),
        QStringLiteral("PhaseControl"),
        QStringLiteral("TDLFForm"),
        QStringLiteral("TDCSDForm"),
        QStringLiteral("Average"),
        QStringLiteral("CDCalibrationForm"),
        QStringLiteral("BufferSetting"),
        QStringLiteral("PSDForm"),
        QStringLiteral("TestSignalProgress"),
        QStringLiteral("DistForm"),
        QStringLiteral("Mixer"),
    };
}

// Windows missing from this list, such as ETC or ColorForm, are not unloaded by name; the frame's
// releaseAll call that follows handles them.
QStringList ShutdownToolWindows()
{
    return {
        QStringLiteral("SLPCalibrationForm"),
        QStringLiteral("SeqForm"),
        QStringLiteral("MicSpeaker"),
        QStringLiteral("ImpulseControl"),
        QStringLiteral("LinearFrequencyControl"),
        QStringLiteral("LowFrequencyControl"),
        QStringLiteral("RT60Control"),
        QStringLiteral("LogFreqControl"),
        QStringLiteral("PhaseControl"),
        QStringLiteral("CoOrdinates"),
        QStringLiteral("CSDWindow"),
        QStringLiteral("PropertiesForm"),
        QStringLiteral("RecPlayfrm"),
        QStringLiteral("DataExport"),
        QStringLiteral("DeviceDesigner"),
        QStringLiteral("BufferSetting"),
        QStringLiteral("TDLFForm"),
        QStringLiteral("TDCSDForm"),
        QStringLiteral("Average"),
        QStringLiteral("CDCalibrationForm"),
        QStringLiteral("PSDForm"),
        QStringLiteral("TestSignalProgress"),
        QStringLiteral("DistForm"),
        QStringLiteral("OverlayUpdate"),
        QStringLiteral("Mixer"),
    };
}

} // namespace Zyl
