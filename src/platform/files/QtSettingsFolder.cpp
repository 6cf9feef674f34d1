#include "platform/files/QtSettingsFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

namespace Files {

namespace {

// The folder to make Qt's in, or none. Qt's temporary folder is empty for
// a TMPDIR that names no folder, and a relative one would be read from
// wherever the program was started, the user's measurements perhaps: a
// folder would be made there and a killed run would leave it behind.
QString temporaryFolder()
{
    const QString named = qEnvironmentVariable("TMPDIR");
    if (!named.isEmpty() && !QDir::isAbsolutePath(named))
        return {};
    const QString folder = QDir::tempPath();
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder) || !QFileInfo(folder).isDir())
        return {};
    return folder;
}

std::unique_ptr<QTemporaryDir> madeFolder()
{
    const QString under = temporaryFolder();
    if (under.isEmpty())
        return nullptr;
    auto folder = std::make_unique<QTemporaryDir>(QDir(under).filePath(QStringLiteral("zyl-qt-XXXXXX")));
    return folder->isValid() ? std::move(folder) : nullptr;
}

} // namespace

QtSettingsFolder::QtSettingsFolder() : m_folder(madeFolder())
{
    // Where no folder could be made (no temporary folder to write in), Qt
    // is given one beneath a device file: nothing can be made or read
    // there, whoever runs the program, so the dialogs remember nothing,
    // which is all that is lost. A name of its own in the temporary folder
    // could be taken first by another user, as a link.
    const QString folder = m_folder ? m_folder->path() : QStringLiteral("/dev/null/zyl-qt");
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
