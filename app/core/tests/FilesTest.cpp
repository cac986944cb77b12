/*
 * Tests for SvCommon's file helpers: existence, size, creation and removal of files and folders,
 * the upper-case MD5 of a file's bytes, and file type and image size judged from content. The
 * FileTypes fixture makes sample media with ffmpeg in a temporary folder and skips its tests when
 * ffmpeg is not found on the path.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "platform/SvCommon.h"

namespace {

// ASSERT_TRUE in this void helper only returns from the helper, not from the test.
void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// createFile makes missing parent folders. fileExists is false for folders and directoryExists is
// false for files. fileSize of a folder is 0, and removing a path already removed returns false.
TEST(Files, ExistenceSizeCreationRemoval)
{
    QTemporaryDir dir;
    QString file = dir.path() + "/a/b/c.txt";
    EXPECT_FALSE(SvCommon::fileExists(file));
    EXPECT_FALSE(SvCommon::fileExists({}));
    EXPECT_FALSE(SvCommon::directoryExists({}));
    ASSERT_TRUE(SvCommon::createFile(file));
    EXPECT_TRUE(SvCommon::fileExists(file));
    EXPECT_FALSE(SvCommon::directoryExists(file));
    EXPECT_TRUE(SvCommon::directoryExists(dir.path() + "/a/b"));
    EXPECT_FALSE(SvCommon::fileExists(dir.path() + "/a"));
    EXPECT_EQ(SvCommon::fileSize(file), 0u);
    write(file, "12345");
    EXPECT_EQ(SvCommon::fileSize(file), 5u);
    EXPECT_EQ(SvCommon::fileSize(dir.path() + "/a"), 0u);

    ASSERT_TRUE(SvCommon::createDirectory(dir.path() + "/x/y/z"));
    EXPECT_TRUE(SvCommon::removeFileOrDir(dir.path() + "/a"));
    EXPECT_FALSE(SvCommon::directoryExists(dir.path() + "/a"));
    EXPECT_FALSE(SvCommon::removeFileOrDir(dir.path() + "/a"));
}

// Removing a symlink to a folder removes only the link, and the file in the target stays.
TEST(Files, RemovingALinkLeavesItsTarget)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + "/kept");
    write(dir.path() + "/kept/file", "x");
    ASSERT_TRUE(QFile::link(dir.path() + "/kept", dir.path() + "/link"));
    EXPECT_TRUE(SvCommon::removeFileOrDir(dir.path() + "/link"));
    EXPECT_TRUE(SvCommon::fileExists(dir.path() + "/kept/file"));
}

TEST(Files, Md5IsUpperCaseHex)
{
    QTemporaryDir dir;
    write(dir.path() + "/abc", "abc");
    // Expected digests are upper-case hex. A missing file gives an empty string rather than a
    // digest.
    EXPECT_EQ(SvCommon::md5FromFile(dir.path() + "/abc"), "900150983CD24FB0D6963F7D28E17F72");
    write(dir.path() + "/empty", "");
    EXPECT_EQ(SvCommon::md5FromFile(dir.path() + "/empty"), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_TRUE(SvCommon::md5FromFile(dir.path() + "/missing").isEmpty());
}

/* Files made by ffmpeg, classed by what they hold. */
class FileTypes : public ::testing::Test {
protected:
    void SetUp() override
    {
        ffmpeg_ = QStandardPaths::findExecutable("ffmpeg");
        if (ffmpeg_.isEmpty())
            GTEST_SKIP() << "ffmpeg is not installed";
    }
    QString make(const QString &name, const QStringList &arguments)
    {
        QString path = dir_.path() + "/" + name;
        QProcess ffmpeg;
        // Runs ffmpeg with "-v error" and "-y" so an existing output is overwritten, with the
        // output path last. It waits up to 30 s and shows stderr on a non-zero exit.
        ffmpeg.start(ffmpeg_, QStringList{"-v", "error", "-y"} + arguments + QStringList{path});
        EXPECT_TRUE(ffmpeg.waitForFinished(30000));
        EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
        return path;
    }
    QString ffmpeg_;
    QTemporaryDir dir_;
};

// Copies with misleading extensions must be classed by content: an MP4 named .txt is a movie and a
// PNG named .mp3 is an image. A missing file is SvFileOther, and a non-image has size 0x0.
TEST_F(FileTypes, ByContentEvenUnderAWrongName)
{
    QString png = make("picture.png", {"-f", "lavfi", "-i", "color=c=red:s=16x16", "-frames:v", "1"});
    QString wav = make("sound.wav", {"-f", "lavfi", "-i", "sine=d=0.2", "-c:a", "pcm_s16le"});
    QString mp4 = make("clip.mp4", {"-f", "lavfi", "-i", "color=c=blue:s=32x32:d=0.2", "-pix_fmt",
                                    "yuv420p", "-c:v", "mpeg4"});
    QString text = dir_.path() + "/notes.txt";
    write(text, "Buy milk.\nCall back.\n");
    QString renamed = dir_.path() + "/holiday.txt";
    ASSERT_TRUE(QFile::copy(mp4, renamed));
    QString renamedPicture = dir_.path() + "/song.mp3";
    ASSERT_TRUE(QFile::copy(png, renamedPicture));

    EXPECT_EQ(SvCommon::typeOfFile(png), SvFileImage);
    EXPECT_EQ(SvCommon::typeOfFile(wav), SvFileAudio);
    EXPECT_EQ(SvCommon::typeOfFile(mp4), SvFileMovie);
    EXPECT_EQ(SvCommon::typeOfFile(text), SvFileText);
    EXPECT_EQ(SvCommon::typeOfFile(renamed), SvFileMovie);
    EXPECT_EQ(SvCommon::typeOfFile(renamedPicture), SvFileImage);
    EXPECT_EQ(SvCommon::typeOfFile(dir_.path() + "/missing"), SvFileOther);
    EXPECT_EQ(SvCommon::sizeOfImage(png), QSize(16, 16));
    EXPECT_EQ(SvCommon::sizeOfImage(text), QSize(0, 0));
}

} // namespace
