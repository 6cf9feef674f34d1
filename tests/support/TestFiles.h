#pragma once
// Whole files as bytes, for tests that compare or plant files.

#include "document/BinaryIO.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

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

} // namespace ZylTest
