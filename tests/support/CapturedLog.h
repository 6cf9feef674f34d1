#pragma once
// The program's log lines kept in a list, for tests of what the log tells
// the user (the virtual room's warnings go there). Install with
// qInstallMessageHandler(ZylTest::KeepLogLine).

#include <QMessageLogContext>
#include <QString>
#include <QStringList>

namespace ZylTest {

inline QStringList& LogLines()
{
    static QStringList lines;
    return lines;
}

inline void KeepLogLine(QtMsgType, const QMessageLogContext&, const QString& text)
{
    LogLines().append(text);
}

} // namespace ZylTest
