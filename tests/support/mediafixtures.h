#pragma once

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

// Short MPEG-TS files made with Debian's ffmpeg at test time (never committed):
// a moving test picture and a tone, in the codecs providers send. `video` and
// `audio` are ffmpeg's encoder arguments ("-c:v mpeg2video", empty for none).
// Returns the file's path, empty when ffmpeg is missing or failed.
inline QString mediaFixture(const QString& folder, const QString& name, const QString& video,
                            const QString& audio, double seconds = 4.0,
                            const QString& size = QStringLiteral("320x240"))
{
    const QString path = QDir(folder).filePath(name + QStringLiteral(".ts"));
    if (QFileInfo::exists(path))
        return path;
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        return {};
    QStringList args = {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                        QStringLiteral("error"), QStringLiteral("-y")};
    if (!video.isEmpty())
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("testsrc2=size=%1:rate=25").arg(size);
    if (!audio.isEmpty())
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("sine=frequency=440:sample_rate=48000");
    args << QStringLiteral("-t") << QString::number(seconds);
    if (!video.isEmpty())
        args << video.split(u' ', Qt::SkipEmptyParts) << QStringLiteral("-g")
             << QStringLiteral("25") << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
    if (!audio.isEmpty())
        args << audio.split(u' ', Qt::SkipEmptyParts) << QStringLiteral("-ac")
             << QStringLiteral("2");
    args << QStringLiteral("-f") << QStringLiteral("mpegts") << path;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) {
        qWarning("ffmpeg failed for %s: %s", qPrintable(name),
                 ffmpeg.readAllStandardError().constData());
        QFile::remove(path);
        return {};
    }
    return path;
}

// The encoder arguments of the codecs the tests use.
namespace fixturecodec {
inline const QString h264 = QStringLiteral("-c:v libx264 -preset ultrafast -tune zerolatency");
inline const QString hevc =
    QStringLiteral("-c:v libx265 -preset ultrafast -x265-params log-level=error");
inline const QString mpeg2 = QStringLiteral("-c:v mpeg2video -b:v 1500k");
inline const QString aac = QStringLiteral("-c:a aac -b:a 96k");
inline const QString ac3 = QStringLiteral("-c:a ac3 -b:a 192k");
inline const QString eac3 = QStringLiteral("-c:a eac3 -b:a 192k");
inline const QString mp2 = QStringLiteral("-c:a mp2 -b:a 128k");
} // namespace fixturecodec
