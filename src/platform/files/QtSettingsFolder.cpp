#include "platform/files/QtSettingsFolder.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

namespace Files {

QtSettingsFolder::QtSettingsFolder()
    : m_folder(std::make_unique<QTemporaryDir>(QDir(QDir::tempPath()).filePath(QStringLiteral("zyl-qt-XXXXXX"))))
{
    // Where no folder could be made (no temporary folder to write in), Qt
    // is given one beneath a device file: nothing can be made or read
    // there, whoever runs the program, so the dialogs remember nothing,
    // which is all that is lost. A name of its own in the temporary folder
    // could be taken first by another user, as a link.
    const QString folder = m_folder->isValid() ? m_folder->path() : QStringLiteral("/dev/null/zyl-qt");
    m_user = QDir(folder).filePath(QStringLiteral("user"));
    // Both scopes: the user's settings fall back on the system's
    // ("/etc/xdg/QtProject.conf" and the other configuration folders),
    // which are outside as well. Both formats, whichever Qt takes for a
    // settings object made on a scope.
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, m_user);
        QSettings::setPath(format, QSettings::SystemScope, QDir(folder).filePath(QStringLiteral("system")));
    }
}

QtSettingsFolder::~QtSettingsFolder() = default;

} // namespace Files
