#include "document/Module1Services.h"

#include "document/Messages.h"
#include "document/Module1State.h"
#include "document/SettingsFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

namespace modGetFNam {

QString GetFileName(const QString& path)
{
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')),
                                   path.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? path : path.mid(cut + 1);
}

QString StripExtension(const QString& name)
{
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

} // namespace modGetFNam

namespace Module1 {

bool FileExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

float ParseNumericInput(const QString& text)
{
    const QString t = text.trimmed();
    bool ok = false;
    float v = QLocale().toFloat(t, &ok);
    if (!ok)
        v = QLocale::c().toFloat(t, &ok);
    if (!ok) {
        Zyl::ShowNotice(QStringLiteral("Error: Input value is non numeric"));
        return 0.0f;
    }
    return v;
}

QString SampleRateFilePath()
{
    return QDir(StartDirectory).filePath(Zyl::SampleRateFileName);
}

void LoadSampleRateSettings()
{
    Zyl::SampleRateSettings s;
    Zyl::ReadSampleRateFile(SampleRateFilePath(), &s);
    SampleFrequency = s.sampleFrequency;
    BufferSize = s.bufferSize;
}

bool SaveSampleRateSettings()
{
    QString error;
    if (!Zyl::WriteSampleRateFile(SampleRateFilePath(), {SampleFrequency, BufferSize}, &error)) {
        Zyl::ShowNotice(QStringLiteral("Error 23618"), error);
        return false;
    }
    return true;
}

QString UserConfigFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

QString ColourFilePath()
{
    return QDir(UserConfigFolder()).filePath(Zyl::ColourFileName);
}

void LoadColourTable()
{
    const QString path = ColourFilePath();
    if (FileExists(path))
        Zyl::ReadColourFile(path, ColourTable);
}

bool SaveColourTable(QString* error)
{
    const QString folder = UserConfigFolder();
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("the configuration folder \"%1\" cannot be created").arg(folder);
        return false;
    }
    return Zyl::WriteColourFile(ColourFilePath(), ColourTable, error);
}

} // namespace Module1
