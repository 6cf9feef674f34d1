/*
 * Keeps the one installed help viewer in a file-local pointer, which is stored but never deleted
 * here, and forwards help calls to it, doing nothing while none is installed.
 */
#include "document/ContextIDs.h"

namespace ContextIDs {

namespace {
HelpViewer* g_viewer = nullptr;
} // namespace

void SetHelpViewer(HelpViewer* viewer)
{
    g_viewer = viewer;
}

HelpViewer* CurrentHelpViewer()
{
    return g_viewer;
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
