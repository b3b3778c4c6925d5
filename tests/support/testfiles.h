#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>

// Small helpers the test programs share.
namespace TestFiles {

// The whole file, or nothing when it cannot be read.
inline QByteArray Read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A real GStreamer set-up in which no element may decode Windows Media Video, for a child process.
inline QProcessEnvironment WithoutWmvDecoder()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_MEDIA_BACKEND"), QStringLiteral("gstreamer"));
    env.insert(QStringLiteral("GST_PLUGIN_FEATURE_RANK"),
               QStringLiteral("avdec_wmv1:NONE,avdec_wmv2:NONE,avdec_wmv3:NONE,avdec_vc1:NONE"));
    return env;
}

} // namespace TestFiles
