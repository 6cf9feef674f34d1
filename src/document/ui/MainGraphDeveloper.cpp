// The measurement window's hidden developer command: the multitone set
// search of the distortion core, its messages and its file.

#include "document/ui/MainGraph.h"

#include "document/BinaryIO.h"
#include "document/Messages.h"
#include "document/Numbers.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>

void MainGraph::createDeveloperCommand()
{
    // Never shown: no code makes it visible, so users do not meet it.
    m_command1 = new QPushButton(QStringLiteral("Command1"), this);
    m_command1->setObjectName(QStringLiteral("Command1"));
    m_command1->hide();
    connect(m_command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
}

void MainGraph::Command1_Click()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Distortion::UniformGenerator& generator = searchGenerator ? *searchGenerator : Distortion::ProgramGenerator();
    const Distortion::SearchResult result = Distortion::SearchMultiToneSet(generator, searchDrawLimit);
    QApplication::restoreOverrideCursor();
    if (!result.passed) {
        Zyl::ShowNotice(QStringLiteral("Failed"));
        return;
    }
    Zyl::ShowNotice(QStringLiteral("created - MinDiff = ") +
                    QString::fromStdString(Zyl::PlainNumberText(result.spacing)));
    // The user's home folder stands for the drive root of the original.
    const QString path = QDir(QDir::homePath()).filePath(QString::fromLatin1(Distortion::ExcitationFrequencyFileName));
    QString error;
    if (!Zyl::SafeWriteFile(path, Distortion::ExcitationFrequencyFileText(result), &error)) {
        Zyl::ShowNotice(QStringLiteral("The frequency file could not be written to %1: %2")
                            .arg(QDir::toNativeSeparators(path), error));
        return;
    }
    Zyl::ShowNotice(QStringLiteral("Done -> %1 is created").arg(QDir::toNativeSeparators(path)));
}
