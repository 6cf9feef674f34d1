#pragma once
// Help by context number. The core only names the topic; the application
// installs the viewer that shows it (a Qt help window), as it installs the
// message sink. Without a viewer the calls do nothing, so core code and
// tests may call them freely.

#include <QString>

#include <cstdint>

namespace ContextIDs {

class HelpViewer {
public:
    virtual ~HelpViewer() = default;
    // Shows the topic of `context`; unknown numbers show the contents.
    virtual void showContext(std::int32_t context) = 0;
    // Closes the viewer if it is open.
    virtual void close() = 0;
};

// The viewer in use (nullptr: none).
void SetHelpViewer(HelpViewer* viewer);
HelpViewer* CurrentHelpViewer();

void ShowHelpContext(std::int32_t context);
void CloseHelp();

} // namespace ContextIDs
