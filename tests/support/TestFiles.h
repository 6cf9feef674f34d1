#pragma once
// Whole files as bytes, for tests that compare or plant files.

#include "document/BinaryIO.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace ZylTest {

// The file's bytes; empty when it cannot be read.
inline Zyl::Bytes ReadAll(const QString& path)
{
    Zyl::Bytes b;
    Zyl::ReadWholeFile(path, &b);
    return b;
}

// Writes `bytes` as the whole file, as they are.
inline void WriteRaw(const QString& path, const Zyl::Bytes& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

// A FIFO made in `dir` (the test's own folder): no regular file, and one
// that never ends once a writer holds it, as a device would.
inline QString MakeFifo(const QString& dir, const QString& name = QStringLiteral("pipe.file"))
{
    const QString fifo = QDir(dir).filePath(name);
    EXPECT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0) << fifo.toStdString();
    return fifo;
}

// Paths that hold no file a reader may read whole, made in `dir`: a folder,
// a FIFO, a sparse file of 2 GB and a symbolic link loop.
struct UnreadablePath {
    const char* name;
    QString path;
};
inline std::vector<UnreadablePath> MakeUnreadablePaths(const QString& dir)
{
    const QString folder = dir + QStringLiteral("/folder.file");
    const QString sparse = dir + QStringLiteral("/sparse.file");
    const QString loop = dir + QStringLiteral("/loop.file");
    EXPECT_TRUE(QDir().mkpath(folder));
    const QString fifo = MakeFifo(dir);
    {
        QFile f(sparse);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_TRUE(f.resize(qint64{2} * 1024 * 1024 * 1024));
    }
    EXPECT_EQ(::symlink(QFile::encodeName(loop).constData(), QFile::encodeName(loop).constData()), 0);
    return {{"a folder", folder}, {"a FIFO", fifo}, {"a sparse file of 2 GB", sparse}, {"a symbolic link loop", loop}};
}

} // namespace ZylTest
