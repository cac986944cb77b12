// The video probe against small videos made with the ffmpeg command at
// test time, and against files that only pretend to be videos.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <thread>
#include <vector>

#include "media/MultimediaLib.h"
#include "platform/SvCommon.h"

namespace {

class VideoProbe : public ::testing::Test {
protected:
    // Makes every video once per suite in one temporary folder that all tests share. An ASSERT
    // inside run or make returns only from that helper, so the remaining files are still
    // attempted.
    static void SetUpTestSuite()
    {
        folder = new QTemporaryDir;
        /* Grey frames whose brightness tells their time: luma 40 + t. */
        make("timed130.mp4", {"-f", "lavfi", "-i", "nullsrc=s=64x48:r=5:d=130,geq=lum='40+T':cb=128:cr=128"});
        make("timed45.mp4", {"-f", "lavfi", "-i", "nullsrc=s=64x48:r=5:d=45,geq=lum='40+T':cb=128:cr=128"});
        /* Black throughout, yet a little brighter later (still black). */
        make("black30.mp4", {"-f", "lavfi", "-i", "nullsrc=s=64x48:r=5:d=30,geq=lum='16+T/2':cb=128:cr=128"});
        /* White for the first 95 seconds, then grey. */
        make("whitefirst.mkv", {"-f", "lavfi", "-i", "nullsrc=s=64x48:r=5:d=110,geq=lum='if(lt(T,95),235,40+T)':cb=128:cr=128"});
        /* Left half red, right half blue; tagged to be shown turned. */
        make("halves.mp4", {"-f", "lavfi", "-i", "color=red:s=32x32:d=1", "-f", "lavfi", "-i", "color=blue:s=32x32:d=1",
                            "-filter_complex", "hstack"});
        // Copies the stream so the frames stay identical and only the rotation tag is added.
        run({"-i", path("halves.mp4"), "-c", "copy", "-metadata:s:v:0", "rotate=90", path("turned.mp4")});
        // ffmpeg's own decoding of the turned video becomes the reference picture for the upright
        // check.
        run({"-i", path("turned.mp4"), "-frames:v", "1", path("turned.png")});
        // setsar=2 marks each pixel as twice as wide as it is high, so an upright frame with
        // square pixels is 128 x 48.
        make("wide-pixels.avi", {"-f", "lavfi", "-i", "color=gray:s=64x48:d=1,setsar=2"});
    }
    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }

    static QString path(const QString &name) { return folder->filePath(name); }

    static void run(QStringList arguments)
    {
        QProcess ffmpeg;
        // The arguments are prepended in reverse order, so the command starts "-v error -y":
        // errors only, and existing files are overwritten.
        arguments.prepend("-y");
        arguments.prepend("error");
        arguments.prepend("-v");
        ffmpeg.start("ffmpeg", arguments);
        ASSERT_TRUE(ffmpeg.waitForFinished(120000)) << "ffmpeg did not finish";
        ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().constData();
    }

    static void make(const QString &name, QStringList input)
    {
        // MPEG-4 at -q:v 2, a high-quality setting, keeps the grey levels near their source for
        // the 3-level tolerance used below.
        run(input << "-c:v" << "mpeg4" << "-q:v" << "2" << path(name));
    }

    static void write(const QString &name, const QByteArray &bytes)
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    static QByteArray read(const QString &name)
    {
        QFile file(path(name));
        // An unreadable file gives an empty array, which callers check before use.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static QTemporaryDir *folder;
};

QTemporaryDir *VideoProbe::folder = nullptr;

/* The grey level (0-255 RGB) a frame of the timed videos shows at t. */
int greyAt(int seconds)
{
    // The videos use limited-range luma from 16 to 235. This maps luma 40 + t to full-range RGB;
    // for t = 100, (140 - 16) * 255 / 219 = 144.4, which rounds to 144.
    return qRound((40 + seconds - 16) * 255.0 / 219.0);
}

int greyOf(const QImage &image)
{
    // Reads the red channel at the centre. The frames are grey, so any channel gives the same
    // level.
    return qRed(image.pixel(image.width() / 2, image.height() / 2));
}

TEST_F(VideoProbe, RepresentativeFrameAndDuration)
{
    struct Case {
        const char *file;
        uint64_t seconds;
        int frameTime; /* time of the frame chosen, read from its brightness */
        SvColorType colorType;
    };
    const Case cases[] = {
        {"timed130.mp4", 130, 100, SvColorOther},   /* the first try */
        {"timed45.mp4", 45, 40, SvColorOther},      /* tries past the end give nothing */
        {"whitefirst.mkv", 110, 100, SvColorOther}, /* only the try at 100 s is not white */
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(MultimediaLib::durationFromVideo(path(c.file)), c.seconds);
        QImage frame = MultimediaLib::thumbImageFromVideo(path(c.file));
        ASSERT_FALSE(frame.isNull());
        EXPECT_EQ(frame.size(), QSize(64, 48));
        // The chosen frame's time is read back from its brightness. For timed130 the grey must be
        // within 3 of greyAt(100) = 144.
        EXPECT_NEAR(greyOf(frame), greyAt(c.frameTime), 3);
        EXPECT_EQ(SvCommon::colorTypeOfImage(frame), c.colorType);
    }
}

TEST_F(VideoProbe, AllBlackVideoGivesItsFirstFrame)
{
    QImage frame = MultimediaLib::thumbImageFromVideo(path("black30.mp4"));
    ASSERT_FALSE(frame.isNull());
    EXPECT_EQ(SvCommon::colorTypeOfImage(frame), SvColorBlack);
    /* Later frames are a little brighter; the one at 0 s is pure black. */
    EXPECT_LE(greyOf(frame), 2);
    // At 20 s the luma is 16 + 10 = 26, which gives grey 10 * 255 / 219 = 11.6, about 12. That is
    // at least 8 but still classed as black.
    EXPECT_GE(greyOf(MultimediaLib::frameAtTime(path("black30.mp4"), 20)), 8);
}

TEST_F(VideoProbe, FrameAtTime)
{
    QString timed = path("timed45.mp4");
    EXPECT_NEAR(greyOf(MultimediaLib::frameAtTime(timed, 0)), greyAt(0), 3);
    EXPECT_NEAR(greyOf(MultimediaLib::frameAtTime(timed, 44)), greyAt(44), 3);
    // 45 s is at the end of a 45 s video, so there is no frame. Negative and overflowing times
    // also give a null image.
    EXPECT_TRUE(MultimediaLib::frameAtTime(timed, 45).isNull());
    EXPECT_TRUE(MultimediaLib::frameAtTime(timed, -1).isNull());
    EXPECT_TRUE(MultimediaLib::frameAtTime(timed, INT64_MAX).isNull());
}

TEST_F(VideoProbe, FramesAreShownUprightWithSquarePixels)
{
    EXPECT_EQ(MultimediaLib::frameAtTime(path("wide-pixels.avi"), 0).size(), QSize(128, 48));

    QImage turned = MultimediaLib::frameAtTime(path("turned.mp4"), 0);
    QImage expected(path("turned.png")); /* ffmpeg's own upright picture */
    ASSERT_FALSE(expected.isNull());
    // hstack of two 32 x 32 frames gives 64 x 32, and the 90 degree tag turns it to 32 x 64. (16,
    // 8) and (16, 56) therefore sample the two colours in the top and bottom halves.
    ASSERT_EQ(turned.size(), QSize(32, 64));
    ASSERT_EQ(expected.size(), QSize(32, 64));
    for (QPoint at : {QPoint(16, 8), QPoint(16, 56)}) {
        QRgb got = turned.pixel(at), want = expected.pixel(at);
        EXPECT_NEAR(qRed(got), qRed(want), 16);
        EXPECT_NEAR(qBlue(got), qBlue(want), 16);
    }
}

TEST_F(VideoProbe, FilesThatAreNoUsableVideo)
{
    QByteArray movie = read("timed130.mp4");
    ASSERT_FALSE(movie.isEmpty());
    QByteArray jpeg;
    {
        QImage picture(32, 32, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        picture.save(path("picture.jpg"), "jpeg");
        jpeg = read("picture.jpg");
    }
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    // None of these inputs may give a frame or a length, including the two text files that name a
    // real video.
    const Case cases[] = {
        {"text.mp4", "This is a note, not a film.\n"},
        {"empty.mp4", ""},
        {"first-half.mp4", movie.left(movie.size() / 2)}, /* the index comes at the end: lost */
        {"picture.mp4", jpeg},
        {"random.mkv", QByteArray(4096, '\x1a')},
        /* A playlist naming a real video: not followed. */
        {"list.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:200\n#EXTINF:130,\n" + path("timed130.mp4").toUtf8() +
                          "\n#EXT-X-ENDLIST\n"},
        {"concat.ffconcat", "ffconcat version 1.0\nfile '" + path("timed130.mp4").toUtf8() + "'\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        write(c.name, c.bytes);
        EXPECT_TRUE(MultimediaLib::thumbImageFromVideo(path(c.name)).isNull());
        EXPECT_EQ(MultimediaLib::durationFromVideo(path(c.name)), 0u);
    }
    // A missing path, a folder and an empty path likewise give a null frame and zero length.
    for (const QString &missing : {path("missing.mp4"), folder->path(), QString()}) {
        EXPECT_TRUE(MultimediaLib::thumbImageFromVideo(missing).isNull());
        EXPECT_EQ(MultimediaLib::durationFromVideo(missing), 0u);
    }
}

TEST_F(VideoProbe, CutVideoGivesWhatItHolds)
{
    /* The index first, then the frames cut after about a third. */
    run({"-i", path("timed130.mp4"), "-c", "copy", "-movflags", "+faststart", path("indexed.mp4")});
    // The index moved to the front survives the cut, but only about the first third of the frames
    // does, roughly 43 of 130 s. So the chosen frame can be no later than greyAt(50) allows.
    QByteArray whole = read("indexed.mp4");
    write("cut.mp4", whole.left(whole.size() / 3));
    QImage frame = MultimediaLib::thumbImageFromVideo(path("cut.mp4"));
    ASSERT_FALSE(frame.isNull());
    EXPECT_LE(greyOf(frame), greyAt(50));
}

TEST_F(VideoProbe, ParallelCallsAgree)
{
    write("note.mp4", "not a film");
    // The single-threaded result serves as the reference for the threads.
    QImage alone = MultimediaLib::thumbImageFromVideo(path("timed45.mp4"));
    std::vector<QImage> frames(4);
    std::vector<uint64_t> durations(4);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < frames.size(); i++)
        threads.emplace_back([&, i] {
            // Odd threads read the real video and even ones the note, mixing calls that fail and
            // calls that succeed. Every thread also reads the same file's duration.
            frames[i] = MultimediaLib::thumbImageFromVideo(path(i % 2 ? "timed45.mp4" : "note.mp4"));
            durations[i] = MultimediaLib::durationFromVideo(path("timed45.mp4"));
        });
    for (std::thread &thread : threads)
        thread.join();
    for (size_t i = 0; i < frames.size(); i++) {
        EXPECT_EQ(durations[i], 45u);
        EXPECT_EQ(frames[i], i % 2 ? alone : QImage());
    }
}

} // namespace
