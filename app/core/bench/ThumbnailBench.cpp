// Thumbnails per second for camera photos and phone videos (not run by
// ctest): build/stage/bin/thumbnail_bench [rounds]
//
// Makes a 4000 x 3000 JPEG photo and an H.264 video of 1280 x 720 pixels,
// 105 seconds, a key frame every second (a phone camera's layout), then
// makes their thumbnails again and again into a temporary folder.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <functional>

#include "media/SvThumbnail.h"

namespace {

QString makePhoto(const QTemporaryDir &folder)
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor(40, 90, 160));
    for (int i = 0; i < 40; i++) /* some detail for the coder */
        painter.fillRect(i * 100, (i * 71) % 3000, 100, 300, QColor(i * 6, 255 - i * 6, 120));
    painter.end();
    QString path = folder.filePath("photo.jpg");
    return image.save(path, "jpeg", 92) ? path : QString();
}

QString makeVideo(const QTemporaryDir &folder)
{
    QString path = folder.filePath("video.mp4");
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=1280x720:r=10:d=105", "-c:v",
                            "libx264", "-preset", "ultrafast", "-g", "10", "-pix_fmt", "yuv420p", path});
    if (!ffmpeg.waitForFinished(600000) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg failed: %s\n", ffmpeg.readAllStandardError().constData());
        return {};
    }
    return path;
}

void measure(const char *what, int rounds, const std::function<SvThumbnail()> &make)
{
    QElapsedTimer timer;
    timer.start();
    int made = 0;
    for (int i = 0; i < rounds; i++)
        made += make().path.isEmpty() ? 0 : 1;
    double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("%-34s %3d made in %6.2f s  %7.2f thumbnails/s  %6.1f ms each\n", what, made, seconds,
                rounds / seconds, seconds * 1000 / rounds);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    QTemporaryDir folder;
    QString thumbs = folder.filePath("thumbs");
    QDir().mkpath(thumbs);
    QString photo = makePhoto(folder), video = makeVideo(folder);
    if (photo.isEmpty() || video.isEmpty())
        return 1;
    QImage decoded(photo);

    measure("photo file 4000x3000 JPEG", rounds, [&] { return SvThumbnails::fromImageFile(photo, {}, thumbs); });
    measure("photo already decoded 4000x3000", rounds,
            [&] { return SvThumbnails::fromImage(decoded, "decoded.jpg", {}, thumbs); });
    measure("video 1280x720 H.264 105 s", rounds, [&] { return SvThumbnails::fromVideoFile(video, {}, thumbs); });
    return 0;
}
