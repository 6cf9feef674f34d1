#include "document/ContextIDs.h"

#include <QDir>

namespace ContextIDs {

namespace {
HelpViewer* g_viewer = nullptr;
QString g_helpFile;
} // namespace

void SetHelpViewer(HelpViewer* viewer)
{
    g_viewer = viewer;
}

HelpViewer* CurrentHelpViewer()
{
    return g_viewer;
}

void InitHelp(const QString& programFolder)
{
    g_helpFile = QDir(programFolder.trimmed()).filePath(QStringLiteral("ZYL5.HLP"));
}

QString HelpFilePath()
{
    return g_helpFile;
}

void ShowHelpContext(std::int32_t context)
{
    if (g_viewer)
        g_viewer->showContext(context);
}

void CloseHelp()
{
    if (g_viewer)
        g_viewer->close();
}

} // namespace ContextIDs
