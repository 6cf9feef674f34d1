/*
 * Makes the low-frequency waterfall panel from a design where slider position p means p × 10 ms
 * (read back as value × 0.1). The frame is fixed-size, the text boxes are enabled, and Close marks
 * the done flag before closing.
 */
#include "display/ui/TDLFForm.h"

namespace {

WaterfallPanel::Design lowFrequencyDesign()
{
    WaterfallPanel::Design d;
    d.kind = Analysis::WaterfallKind::LowFrequency;
    d.caption = QStringLiteral("Low Frequency 3D Control");
    d.designCaption = QStringLiteral("Low Frequency 3D Parameters");
    d.gate = {1, 20, 10.0, 0.1};
    d.span = {1, 100, 10.0, 0.1};
    d.heightTwips = 2712;
    d.fixedFrame = true;
    d.textBoxesEnabled = true;
    d.flagBeforeHide = true;
    return d;
}

} // namespace

TDLFForm::TDLFForm(QWidget* parent) : WaterfallPanel(lowFrequencyDesign(), parent) {}
