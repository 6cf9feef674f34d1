/*
 * Builds the tone generator as a placeholder window carrying only its title.
 */
#include "acquisition/ToneGenerator.h"

ToneGenerator::ToneGenerator(QWidget* parent) : ToolWindow(parent)
{
    buildPlaceholder(QStringLiteral("Tone Generator"), QStringLiteral("Tone Generator"), 0);
}
