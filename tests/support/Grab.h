#pragma once
// Screenshots for a look by eye. With ZYL_GRAB set, SaveGrab writes the
// picture under its name into the folder zyl-grab of the system's
// temporary folder (/tmp/zyl-grab, made when missing); without it nothing
// is written. A screenshot is never a test's verdict: a save that fails is
// reported and the test goes on.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace ZylTest {

inline bool Grabbing()
{
    return std::getenv("ZYL_GRAB") != nullptr;
}

// Where ZYL_GRAB's pictures go, made when missing; empty when it cannot be.
inline QString GrabFolder()
{
    const QString folder = QDir::temp().filePath(QStringLiteral("zyl-grab"));
    return QDir().mkpath(folder) ? folder : QString();
}

inline void SaveGrab(const QImage& shot, const QString& name)
{
    if (!Grabbing())
        return;
    const QString folder = GrabFolder();
    if (folder.isEmpty() || !shot.save(QDir(folder).filePath(name)))
        std::fprintf(stderr, "ZYL_GRAB: %s was not saved\n", qPrintable(name));
}
inline void SaveGrab(const QPixmap& shot, const QString& name)
{
    SaveGrab(shot.toImage(), name);
}
// A picture that is not an image (an SVG), as its bytes.
inline void SaveGrab(const QByteArray& bytes, const QString& name)
{
    if (!Grabbing())
        return;
    const QString folder = GrabFolder();
    QFile out(QDir(folder).filePath(name));
    if (folder.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        std::fprintf(stderr, "ZYL_GRAB: %s was not saved\n", qPrintable(name));
}

} // namespace ZylTest
