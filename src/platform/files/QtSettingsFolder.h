#pragma once
// Qt's own dialogs remember what they remember (a file dialog's history,
// last folder and view, the colour dialog's custom colours) through
// QSettings in "QtProject.conf" of the user's configuration folder, a file
// the program's door does not govern: read whole by Qt, a 2 GB file there
// fills the memory, a FIFO blocks the dialog for good, and its rewrite
// replaces a link by a file (or, as root, what the link points to). While a
// QtSettingsFolder lives, Qt's settings of the user and of the system live
// in a folder of the program's own instead, made afresh for this run (only
// the user may enter it) and removed with it: what a dialog remembers lasts
// the run, and nothing outside that folder is read or written for it. The
// folder is made only in a temporary folder that exists and is named by an
// absolute path, never in the folder the program was started from; without
// one, the dialogs remember nothing.
// Made before the application, so no part of Qt has looked at the file
// yet. QtCore only.

#include <QString>

#include <memory>

class QTemporaryDir;

namespace Files {

class QtSettingsFolder {
public:
    QtSettingsFolder();
    ~QtSettingsFolder();
    QtSettingsFolder(const QtSettingsFolder&) = delete;
    QtSettingsFolder& operator=(const QtSettingsFolder&) = delete;

    // Where Qt's user settings now are ("<folder>/QtProject.conf").
    QString userFolder() const { return m_user; }

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_user;
};

} // namespace Files
