/*
 * Makes the high-frequency waterfall panel from a design where slider position p means p × 0.1 ms
 * (read back as value × 10). The frame is resizable, the text boxes are disabled, and Close marks
 * the done flag after closing.
 */
#include "display/ui/TDCSDForm.h"

namespace {

WaterfallPanel::Design highFrequencyDesign()
{
    WaterfallPanel::Design d;
    d.kind = Analysis::WaterfallKind::HighFrequency;
    d.caption = QStringLiteral("High Frequency 3D Control");
    d.designCaption = QStringLiteral("Form1");
    d.gate = {2, 50, 0.1, 10.0};
    d.span = {1, 100, 0.1, 10.0};
    d.heightTwips = 2556;
    d.fixedFrame = false;
    d.textBoxesEnabled = false;
    d.flagBeforeHide = false;
    return d;
}

} // namespace

TDCSDForm::TDCSDForm(QWidget* parent) : WaterfallPanel(highFrequencyDesign(), parent) {}
