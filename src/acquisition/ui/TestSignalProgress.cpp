#include "acquisition/ui/TestSignalProgress.h"

#include "acquisition/TestSignals.h"
#include "document/HandOver.h"
#include "document/Messages.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

TestSignalProgress::TestSignalProgress(QWidget* parent) : ToolWindow(parent), m_progress(new QProgressBar(this))
{
    setWindowTitle(QStringLiteral("Test Signal Preparation"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Preparing Test Signal..."), this));
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setRange(0, 5);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_progress->setMinimumWidth(300);
    layout->addWidget(m_progress);
}

bool TestSignalProgress::PrepareTestSignals(std::int32_t sampleFrequency, std::int32_t distribution)
{
    Zyl::TestSignalBuildOptions options;
    options.progressSequence = Zyl::ProgressSequence::Window;
    // The build runs on the user-interface thread. The window and its bar
    // repaint directly: an event loop here would run timers and queued
    // calls in the middle of the build, and one of them may close this
    // window or change what its caller works on.
    options.progress = [this](std::int32_t value) {
        m_progress->setValue(value);
        m_progress->repaint();
    };
    options.rebuildStarting = [this] {
        show();
        raise();
        repaint();
        Zyl::EndSplCalibration();
        if (splCaptionChanged)
            splCaptionChanged(Module1::SPLCalibrated);
    };
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Zyl::TestSignalResult result = Zyl::BuildTestSignals(sampleFrequency, distribution, options);
    QApplication::restoreOverrideCursor();
    close();
    if (result.outcome == Zyl::TestSignalOutcome::Refused) {
        Zyl::ShowWarning(result.error);
        return false;
    }
    return true;
}
