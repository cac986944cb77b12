// Thumbnails: geometry, colour classes, the written JPEG files, the names
// they are written under and the sources they are loaded from.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include "media/SvThumbnail.h"

namespace {

// ARGB32 keeps the colour's alpha, so half-transparent and transparent fills reach the thumbnail
// code unchanged.
QImage filled(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

/* A photo with some detail, so that it is of no special colour class. */
QImage photo(int width, int height)
{
    // The two different halves keep the image out of the black, white and transparent classes.
    // Corner pixels show the left colour and the centre shows the right one.
    QImage image = filled(width, height, QColor(40, 90, 160));
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height, QColor(200, 120, 40));
    return image;
}

/* Rows of the canvas column x whose alpha is 255. */
QList<int> opaqueRows(const QImage &image, int x)
{
    QList<int> rows;
    for (int y = 0; y < image.height(); y++)
        if (qAlpha(image.pixel(x, y)) == 255)
            rows << y;
    return rows;
}

/* Columns of the canvas row y whose alpha is 255. */
QList<int> opaqueColumns(const QImage &image, int y)
{
    QList<int> columns;
    for (int x = 0; x < image.width(); x++)
        if (qAlpha(image.pixel(x, y)) == 255)
            columns << x;
    return columns;
}

// Returns false at the first pixel outside inside with any alpha at all. This proves nothing is
// drawn beyond the covered rectangle.
bool onlyTransparentOutside(const QImage &image, const QRect &inside)
{
    for (int y = 0; y < image.height(); y++)
        for (int x = 0; x < image.width(); x++)
            if (!inside.contains(x, y) && qAlpha(image.pixel(x, y)) != 0)
                return false;
    return true;
}

TEST(Thumbnails, Geometry)
{
    struct Case {
        const char *what;
        QImage source;
        QSizeF preferred;
        QSize canvas;
        QRect opaque; /* the pixels fully covered by the source */
        QRect covered; /* the pixels touched at all */
    };
    // Sources are scaled to fit the canvas and centred, and fractional edges give partly covered
    // rows. The 32 x 32 icon keeps its size at offset (110 - 32) / 2 = 39. The 300 x 300 source on
    // a preferred 60 x 40 canvas becomes 40 x 40 at x = (60 - 40) / 2 = 10.
    const Case cases[] = {
        /* 110 x 27.5 from y 41.25: rows 42-67 full, 41 and 68 partly. */
        {"panorama", photo(4000, 1000), {0, 0}, {110, 110}, {0, 42, 110, 26}, {0, 41, 110, 28}},
        {"upright panorama", photo(1000, 4000), {0, 0}, {110, 110}, {42, 0, 26, 110}, {41, 0, 28, 110}},
        {"icon keeps its size", photo(32, 32), {0, 0}, {110, 110}, {39, 39, 32, 32}, {39, 39, 32, 32}},
        {"square fills", photo(500, 500), {110, 110}, {110, 110}, {0, 0, 110, 110}, {0, 0, 110, 110}},
        {"one zero side means the default", photo(500, 500), {0, 64}, {110, 110}, {0, 0, 110, 110}, {0, 0, 110, 110}},
        {"preferred size", photo(300, 300), {60, 40}, {60, 40}, {10, 0, 40, 40}, {10, 0, 40, 40}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Starts as SvColorWhite, so finding SvColorOther afterwards proves that draw wrote the
        // type.
        SvColorType type = SvColorWhite;
        QImage drawn = SvThumbnails::draw(c.source, c.source.size(), c.preferred, &type);
        ASSERT_EQ(drawn.size(), c.canvas);
        EXPECT_EQ(type, SvColorOther);
        // Probes the middle column and middle row of the fully covered rectangle. The first and
        // last opaque pixels must land exactly on its edges.
        QList<int> rows = opaqueRows(drawn, c.opaque.center().x());
        ASSERT_FALSE(rows.isEmpty());
        EXPECT_EQ(rows.first(), c.opaque.top());
        EXPECT_EQ(rows.last(), c.opaque.bottom());
        QList<int> columns = opaqueColumns(drawn, c.opaque.center().y());
        ASSERT_FALSE(columns.isEmpty());
        EXPECT_EQ(columns.first(), c.opaque.left());
        EXPECT_EQ(columns.last(), c.opaque.right());
        EXPECT_TRUE(onlyTransparentOutside(drawn, c.covered));
    }
}

TEST(Thumbnails, ColourClassesAndTheWrittenFile)
{
    // White at alpha 128, so the colour class and the blending onto the canvas are both exercised.
    QImage halfClear = filled(200, 200, QColor(255, 255, 255, 128));
    struct Case {
        const char *what;
        QImage source;
        SvColorType type;
        QRgb corner; /* the canvas corner in the written JPEG */
        QRgb centre;
    };
    const Case cases[] = {
        {"transparent photo", filled(200, 200, Qt::transparent), SvColorTransparent, qRgb(0, 0, 0), qRgb(0, 0, 0)},
        {"black photo", filled(200, 200, Qt::black), SvColorBlack, qRgb(0, 0, 0), qRgb(0, 0, 0)},
        {"white photo", filled(200, 200, Qt::white), SvColorWhite, qRgb(255, 255, 255), qRgb(255, 255, 255)},
        /* Drawn on black, so a half transparent white turns mid grey. */
        {"half transparent white", halfClear, SvColorWhite, qRgb(128, 128, 128), qRgb(128, 128, 128)},
        {"white panorama on black", filled(400, 100, Qt::white), SvColorWhite, qRgb(0, 0, 0), qRgb(255, 255, 255)},
        {"ordinary photo", photo(200, 200), SvColorOther, qRgb(200, 120, 40), qRgb(40, 90, 160)},
    };
    QTemporaryDir folder;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The name's folder part "x/" is dropped. The file goes into folder under its last part,
        // and the ".png" name is kept even though the content is JPEG.
        SvThumbnail made = SvThumbnails::fromImage(c.source, QString("x/%1.png").arg(c.what), {}, folder.path());
        EXPECT_EQ(made.colorType, c.type);
        EXPECT_EQ(made.path, folder.filePath(QString("%1.png").arg(c.what)));
        EXPECT_TRUE(made.duration.isEmpty());
        QImageReader reader(made.path);
        EXPECT_EQ(reader.format(), "jpeg"); /* whatever the name says */
        QImage written = reader.read();
        ASSERT_EQ(written.size(), QSize(110, 110));
        // JPEG is lossy, so each channel is allowed to differ by up to 6.
        auto near = [](QRgb a, QRgb b) {
            return std::abs(qRed(a) - qRed(b)) <= 6 && std::abs(qGreen(a) - qGreen(b)) <= 6 &&
                   std::abs(qBlue(a) - qBlue(b)) <= 6;
        };
        // (2, 2) lies in the canvas corner. (80, 55) lies right of centre: in the photo's right
        // half and inside the white panorama's band, which is 27.5 rows tall starting at y 41.25.
        EXPECT_TRUE(near(written.pixel(2, 2), c.corner)) << std::hex << written.pixel(2, 2);
        EXPECT_TRUE(near(written.pixel(80, 55), c.centre)) << std::hex << written.pixel(80, 55);
    }
}

TEST(Thumbnails, WhiteIsPutOnOpaqueBlack)
{
    SvColorType type = SvColorOther;
    // With an empty preferred size the canvas is the default 110 x 110. The white band is framed
    // by opaque black, so column 5 has all 110 rows opaque.
    QImage drawn = SvThumbnails::draw(filled(400, 100, Qt::white), {400, 100}, {}, &type);
    EXPECT_EQ(type, SvColorWhite);
    EXPECT_EQ(drawn.pixel(5, 5), qRgba(0, 0, 0, 255));
    EXPECT_EQ(drawn.pixel(55, 55), qRgba(255, 255, 255, 255));
    EXPECT_EQ(opaqueRows(drawn, 5).size(), 110);
}

TEST(Thumbnails, NamesStayInsideTheFolder)
{
    struct Case {
        const char *name;
        const char *suffix;
        const char *expected; /* file name inside the folder; empty: none */
    };
    // Only the last path part is kept, so "../../outside.jpg" lands inside the folder. Names that
    // reduce to nothing, "." or ".." give an empty path and write nothing, while "..hidden" counts
    // as an ordinary name.
    const Case cases[] = {
        {"IMG_0001.jpg", "", "IMG_0001.jpg"},
        {"/sdcard/DCIM/.thumbnails/1234.jpg", "", "1234.jpg"},
        {"../../outside.jpg", "", "outside.jpg"},
        {"clip.mp4", ".jpg", "clip.mp4.jpg"},
        {"..", ".jpg", ""},
        {".", "", ""},
        {"", "", ""},
        {"folder/", "", ""},
        {"a/..", "", ""},
        {"..hidden", "", "..hidden"},
    };
    QTemporaryDir root;
    QDir(root.path()).mkdir("thumbs");
    QString folder = root.filePath("thumbs");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // An expected text of zero length stands for "no file" and is compared as a null QString.
        QString expected = *c.expected ? folder + "/" + c.expected : QString();
        EXPECT_EQ(SvThumbnails::thumbnailPath(folder, c.name, c.suffix), expected);
        SvThumbnail made = SvThumbnails::fromImage(photo(20, 20), c.name, {}, folder, c.suffix);
        EXPECT_EQ(made.path, expected);
    }
    // After every case the root still holds only the thumbs folder, so no name led a write outside
    // it.
    EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"thumbs"});
    EXPECT_TRUE(SvThumbnails::thumbnailPath(QString(), "a.jpg").isEmpty());
}

TEST(Thumbnails, DurationText)
{
    // Minutes run past 59 instead of adding hours: 3725 s is 62 min 5 s, "62:05".
    const std::pair<uint64_t, const char *> cases[] = {
        {0, "00:00"}, {59, "00:59"}, {60, "01:00"}, {130, "02:10"}, {3725, "62:05"}, {6000, "100:00"}};
    for (auto [seconds, text] : cases)
        EXPECT_EQ(SvThumbnails::durationText(seconds), text) << seconds;
}

/* An icon file holding one PNG per size. */
QByteArray iconFile(const QList<QImage> &images)
{
    // Lays out an icon file: a 6-byte header with type 1 and the image count, then one 16-byte
    // directory entry per image, then the PNG data. The % 256 stores a side of 256 as 0.
    QByteArray header(6, '\0'), directory, payload;
    qToLittleEndian<quint16>(1, header.data() + 2);
    qToLittleEndian<quint16>(images.size(), header.data() + 4);
    // The data starts after the header and the directory. With three images the first PNG sits at
    // 6 + 16 * 3 = 54, and each later one follows the PNGs before it.
    int offset = 6 + 16 * images.size();
    for (const QImage &image : images) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "png");
        QByteArray entry(16, '\0');
        entry[0] = char(image.width() % 256);
        entry[1] = char(image.height() % 256);
        // Each entry records one plane, 32 bits per pixel, the PNG's byte size and its offset.
        qToLittleEndian<quint16>(1, entry.data() + 4);
        qToLittleEndian<quint16>(32, entry.data() + 6);
        qToLittleEndian<quint32>(png.size(), entry.data() + 8);
        qToLittleEndian<quint32>(offset + payload.size(), entry.data() + 12);
        directory += entry;
        payload += png;
    }
    return header + directory + payload;
}

class ThumbnailFiles : public ::testing::Test {
protected:
    // Writes into the fixture's temporary folder and returns the full path. A failed open is
    // recorded as a test failure, but the path is still returned.
    QString write(const QString &name, const QByteArray &bytes)
    {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    QString thumbs()
    {
        // mkpath does nothing harmful when the folder exists, so thumbs() may be called several
        // times in one test.
        QDir(folder.path()).mkpath("thumbs");
        return folder.filePath("thumbs");
    }
    QTemporaryDir folder;
};

TEST_F(ThumbnailFiles, TheLargestImageOfAnIconFileIsTaken)
{
    // The largest image is listed second, so picking the first or the last entry would fail. Blue
    // identifies the 48 x 48 image.
    QString icon = write("app.ico", iconFile({filled(16, 16, Qt::red), filled(48, 48, Qt::blue), filled(32, 32, Qt::green)}));
    QImage loaded = SvThumbnails::loadImage(icon);
    EXPECT_EQ(loaded.size(), QSize(48, 48));
    EXPECT_EQ(loaded.pixel(10, 10) & 0xFFFFFF, qRgb(0, 0, 255) & 0xFFFFFF);

    SvThumbnail made = SvThumbnails::fromImageFile(icon, {}, thumbs());
    QImage written(made.path);
    ASSERT_FALSE(written.isNull());
    /* 48 x 48 centred in 110 x 110: blue inside, black (transparent) around. */
    EXPECT_GT(qBlue(written.pixel(55, 55)), 200);
    EXPECT_LT(qBlue(written.pixel(20, 20)), 30);
    EXPECT_GT(qBlue(written.pixel(34, 34)), 200);
}

TEST_F(ThumbnailFiles, LargePhotoFile)
{
    QString large = folder.filePath("DSC_0042.JPG");
    // 4000 x 3000 scaled to 110 wide gives 82.5 rows, starting at (110 - 82.5) / 2 = 13.75.
    ASSERT_TRUE(photo(4000, 3000).save(large, "jpeg", 90));
    SvThumbnail made = SvThumbnails::fromImageFile(large, {}, thumbs());
    EXPECT_EQ(made.path, thumbs() + "/DSC_0042.JPG");
    EXPECT_EQ(made.colorType, SvColorOther);
    QImage written(made.path);
    ASSERT_EQ(written.size(), QSize(110, 110));
    /* 110 x 82.5 from y 13.75: the halves keep their colours. */
    EXPECT_NEAR(qRed(written.pixel(20, 55)), 200, 8);
    EXPECT_NEAR(qBlue(written.pixel(90, 55)), 160, 8);
    // Rows 5 and 104 fall outside the band from 13.75 to 96.25, so both must be near black.
    // Summing red and blue checks both pixels with one bound.
    EXPECT_LT(qRed(written.pixel(20, 5)) + qBlue(written.pixel(90, 104)), 20);
}

TEST_F(ThumbnailFiles, UnreadableSourcesWriteNothing)
{
    QString out = thumbs();
    // Sources: text under a JPEG name, an empty file, a PNG signature followed only by zeros, a
    // missing file and a folder.
    const QString sources[] = {
        write("note.jpg", "just a note"),
        write("empty.png", ""),
        write("cut.png", QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(20, '\0')),
        folder.filePath("missing.jpg"),
        out,
    };
    for (const QString &source : sources) {
        SCOPED_TRACE(source.toStdString());
        EXPECT_TRUE(SvThumbnails::fromImageFile(source, {}, out).path.isEmpty());
        EXPECT_TRUE(SvThumbnails::fromVideoFile(source, {}, out).path.isEmpty());
    }
    // No image or video attempt may leave a file behind in the output folder.
    EXPECT_TRUE(QDir(out).isEmpty());
    EXPECT_TRUE(SvThumbnails::fromImage(QImage(), "a.jpg", {}, out).path.isEmpty());
}

TEST_F(ThumbnailFiles, VideoFile)
{
    QString video = folder.filePath("clip.mp4");
    QProcess ffmpeg;
    // testsrc2 at 96 x 54 and 5 frames per second for 130 s, so the expected length is "02:10".
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=96x54:r=5:d=130", "-c:v", "mpeg4", video});
    ASSERT_TRUE(ffmpeg.waitForFinished(120000));
    ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().constData();

    SvThumbnail made = SvThumbnails::fromVideoFile(video, {}, thumbs());
    // A video thumbnail gets ".jpg" appended to the whole file name.
    EXPECT_EQ(made.path, thumbs() + "/clip.mp4.jpg");
    EXPECT_EQ(made.duration, "02:10");
    EXPECT_EQ(made.colorType, SvColorOther);
    EXPECT_EQ(QImage(made.path).size(), QSize(110, 110));

    /* A file that exists but is no video: a length of 00:00 and no picture. */
    SvThumbnail none = SvThumbnails::fromVideoFile(write("fake.mp4", "not a film"), {}, thumbs());
    EXPECT_TRUE(none.path.isEmpty());
    EXPECT_EQ(none.duration, "00:00");
    // A missing file gives an empty duration, while an existing non-video gives "00:00".
    EXPECT_TRUE(SvThumbnails::fromVideoFile(folder.filePath("missing.mp4"), {}, thumbs()).duration.isEmpty());
}

} // namespace
