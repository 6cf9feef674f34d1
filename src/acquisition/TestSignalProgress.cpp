/*
 * Sets up the preparation window with a placeholder title and message; PrepareTestSignals,
 * whatever rate and kind it gets, only closes the window.
 */
#include "acquisition/TestSignalProgress.h"

TestSignalProgress::TestSignalProgress(QWidget* parent) : ToolWindow(parent)
{
    buildPlaceholder(QStringLiteral("Preparing Test Signals"), QStringLiteral("Preparing test signals ..."), 0);
}

void TestSignalProgress::PrepareTestSignals(std::int32_t sampleFrequency, std::int32_t distribution)
{
    Q_UNUSED(sampleFrequency);
    Q_UNUSED(distribution);
    close();
}
