// Media items of a scan: found files, WhatsApp attachments and the
// phone's listings, with the scan's thumbnailer pulling from a stand-in
// phone.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QTemporaryDir>

#include <vector>

#include "platform/SvCommon.h"
#include "results/SvMediaItem.h"
#include "results/SvResultTypes.h"
#include "results/SvThumbnailer.h"
#include "scan/SvMediaProcessor.h"
#include "scan/SvScanThumbnailer.h"

namespace {

/* Pulls are copies of the files given per phone path; nothing else. */
class FilesPhone : public SvScanDevice {
public:
    // Only phone paths listed here can be pulled; each pull copies the mapped local file.
    QMap<QString, QString> files; /* phone path -> local file */
    QString whatsAppFolder;
    QVector<MediaInfo> photos, videos, musics;
    int pulls = 0;

    int initialize() override { return 0; }
    int romType() const override { return 17; }
    double versionDouble() const override { return 10; }
    int contactDbPath(QString *) override { return -1; }
    int logsPath(QString *) override { return -1; }
    int smsDbPath(QString *) override { return -1; }
    // Every attempt is counted. A pull fails for an unmapped path and, since QFile::copy does not
    // overwrite, also when the destination already exists.
    int pullFile(const QString &phonePath, const QString &localPath) override
    {
        pulls++;
        return files.contains(phonePath) && QFile::copy(files.value(phonePath), localPath) ? 0 : -1;
    }
    // With no folder set the pull fails; otherwise only the folder's plain files, not subfolders,
    // are copied into localFolder/Media.
    int pullWhatsDir(const QString &localFolder) override
    {
        if (whatsAppFolder.isEmpty())
            return -1;
        QDir().mkpath(localFolder + "/Media");
        for (const QString &name : QDir(whatsAppFolder).entryList(QDir::Files))
            QFile::copy(whatsAppFolder + "/" + name, localFolder + "/Media/" + name);
        return 0;
    }
    QVector<MediaInfo> listPhotos() override { return photos; }
    QVector<MediaInfo> listVideos() override { return videos; }
    QVector<MediaInfo> listMusics() override { return musics; }
    std::unique_ptr<SvScanRecover> makeRecover() override { return nullptr; }
};

// One callback delivery, kept in arrival order.
struct Delivered {
    unsigned type;
    SvDataItemPtr item;
};

class MediaProcessor : public ::testing::Test {
protected:
    // The thumbnailer is installed globally before any processor exists; it pulls through the same
    // phone_ and writes into scan/thumbnails, which has to exist first.
    void SetUp() override
    {
        ASSERT_TRUE(work_.isValid());
        phone_ = std::make_shared<FilesPhone>();
        QDir().mkpath(work_.filePath("scan/thumbnails"));
        SvThumbnailer::setCurrent(std::make_shared<SvScanThumbnailer>(phone_, work_.filePath("scan/thumbnails")));
    }
    // Clears the global thumbnailer so no later test reaches this fixture's phone or its removed
    // temporary folder.
    void TearDown() override { SvThumbnailer::setCurrent(nullptr); }

    // Each call makes a fresh processor over the same phone and scan folder; all of them append to
    // delivered_, so tests clear it between uses.
    SvMediaProcessor processor(uint32_t mask)
    {
        return SvMediaProcessor(phone_, work_.filePath("scan"), mask,
                                [this](unsigned type, const SvDataItemPtr &item) { delivered_.push_back({type, item}); });
    }
    // The format follows the file extension; a failed save fails the test but still returns the
    // path.
    QString image(const QString &name, int width, int height, QColor color)
    {
        QImage picture(width, height, QImage::Format_ARGB32);
        picture.fill(color);
        QString path = work_.filePath(name);
        EXPECT_TRUE(picture.save(path));
        return path;
    }
    // The name is taken before out is destroyed, which flushes and closes the file.
    QString file(const QString &name, const QByteArray &content)
    {
        QFile out(work_.filePath(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
        return out.fileName();
    }

    QTemporaryDir work_;
    std::shared_ptr<FilesPhone> phone_;
    std::vector<Delivered> delivered_;
};

TEST_F(MediaProcessor, FoundFilesByTypeAndMask)
{
    struct Case {
        const char *what;
        QString path;
        unsigned findType;
        uint32_t mask;
        unsigned delivered; /* 0: nothing */
        uint32_t colorType;
    };
    // findType is the kind code passed with each found file, paired with the case name; a file is
    // delivered only when its kind's scan bit is in the mask. A fully transparent photo is dropped
    // even with the gallery chosen, and kind 16 is dropped with every bit set.
    const Case cases[] = {
        {"photo", image("photo.png", 300, 200, QColor(40, 90, 160)), 1, SvScanGallery, SvResultPhoto, SvColorOther},
        {"transparent photo", image("clear.png", 200, 200, Qt::transparent), 1, SvScanGallery, 0, 0},
        {"black photo", image("black.png", 200, 200, Qt::black), 1, SvScanGallery, SvResultPhoto, SvColorBlack},
        {"white photo", image("white.png", 400, 100, Qt::white), 1, SvScanGallery, SvResultPhoto, SvColorWhite},
        {"photo, gallery not chosen", image("other.png", 20, 20, Qt::red), 1, SvScanAudio, 0, 0},
        {"document", file("notes.pdf", "%PDF-1.4\n"), 8, SvScanDocuments, SvResultDocument, 0},
        {"document, documents not chosen", file("more.pdf", "%PDF-1.4\n"), 8, SvScanGallery | SvScanAudio, 0, 0},
        {"audio", file("song.mp3", QByteArray(1000, 'a')), 2, SvScanAudio, SvResultAudio, 0},
        {"video", file("clip.mp4", QByteArray(1000, 'v')), 4, SvScanVideos, SvResultVideo, 0},
        {"unknown kind", file("thing.bin", "x"), 16, 0xff, 0, 0},
    };
    for (const Case &c : cases) {
        delivered_.clear();
        // A new processor per row, so rows share nothing but the global thumbnailer and the work
        // folder.
        processor(c.mask).onFind(c.path, c.findType);
        if (c.delivered == 0) {
            EXPECT_TRUE(delivered_.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(delivered_.size(), 1u) << c.what;
        EXPECT_EQ(delivered_[0].type, c.delivered) << c.what;
        // Found files are always delivered as deleted items.
        EXPECT_TRUE(delivered_[0].item->isDeleted()) << c.what;
        if (auto photo = std::dynamic_pointer_cast<PhotoInfo>(delivered_[0].item)) {
            EXPECT_EQ(photo->imgColorType(), c.colorType) << c.what;
            EXPECT_TRUE(photo->thumbProcessed()) << "photos arrive with their thumbnail";
            QImage thumbnail(photo->thumbImagePath());
            ASSERT_FALSE(thumbnail.isNull()) << c.what;
            EXPECT_TRUE(photo->thumbImagePath().startsWith(work_.filePath("scan/thumbnails/")));
            // Checks one pixel near the top edge of the wide white picture's thumbnail; its grey
            // level must stay under 20 out of 255.
            if (c.colorType == SvColorWhite)
                EXPECT_LT(qGray(thumbnail.pixel(55, 2)), 20) << "white is shown on black";
        }
    }
    // The comma expression runs onFind first and then takes the last delivery. The expected size
    // is the 9 bytes written for notes.pdf earlier, and the name drops the extension.
    auto document = std::static_pointer_cast<DocumentInfo>(
        (processor(SvScanDocuments).onFind(work_.filePath("notes.pdf"), 8), delivered_.back().item));
    EXPECT_EQ(document->format(), "PDF");
    EXPECT_EQ(document->size(), 9u);
    EXPECT_EQ(document->name(), "notes");
}

TEST_F(MediaProcessor, WhatsAppFolderGivesItsPicturesNotItsTexts)
{
    // The phone folder holds one picture and one text file; only the picture may come out, typed
    // as an image.
    QDir().mkpath(work_.filePath("phone-whatsapp"));
    image("phone-whatsapp/IMG-1.jpg", 50, 50, Qt::green);
    file("phone-whatsapp/readme.txt", "just text\n");
    phone_->whatsAppFolder = work_.filePath("phone-whatsapp");
    processor(SvScanWhatsApp).processWhatsAppAttachments();
    ASSERT_EQ(delivered_.size(), 1u);
    EXPECT_EQ(delivered_[0].type, SvResultWhatsAppMedia);
    auto attachment = std::static_pointer_cast<SvMediaInfo>(delivered_[0].item);
    EXPECT_EQ(attachment->fileType(), unsigned(SvMediaInfo::Image));
    // The copy is expected under a WhatsApp folder, inside the Media subfolder that pullWhatsDir
    // creates.
    EXPECT_TRUE(attachment->localPath().endsWith("/WhatsApp/Media/IMG-1.jpg"));

    /* A folder that cannot be pulled: no attachments, no failure. */
    delivered_.clear();
    phone_->whatsAppFolder.clear();
    processor(SvScanWhatsApp).processWhatsAppAttachments();
    EXPECT_TRUE(delivered_.empty());
}

TEST_F(MediaProcessor, ExistingMediaFromTheListings)
{
    // Listing entries are aggregate-initialised; the second field is the phone's thumbnail path
    // and the fourth the media path. Only withThumb's thumbnail is mapped to a local file, so the
    // thumbnail pull for noThumb fails.
    MediaInfo withThumb{1, "/sdcard/DCIM/.thumbnails/1.jpg", 0, "/sdcard/DCIM/a.jpg", 2000, "a.jpg"};
    MediaInfo noThumb{1, "/sdcard/DCIM/.thumbnails/missing.jpg", 0, "/sdcard/DCIM/b.jpg", 3000, "b.jpg"};
    phone_->files[withThumb.thumbPath] = image("thumb.jpg", 96, 96, QColor(10, 120, 30));
    phone_->photos = {withThumb, noThumb};
    // Neither video path is in files, so any pull of either video fails.
    MediaInfo measuredVideo{3, "", 75, "/sdcard/Movies/long.mp4", 1, "long.mp4"};
    MediaInfo unpullableVideo{3, "", 0, "/sdcard/Movies/gone.mp4", 1, "gone.mp4"};
    phone_->videos = {measuredVideo, unpullableVideo};
    phone_->musics = {MediaInfo{2, "", 200, "/sdcard/Music/Night Drive.flac", 4096, "Night Drive.flac"}};

    // All three kinds are chosen, so all five listing entries are delivered, each as an existing
    // rather than a deleted item.
    processor(SvScanGallery | SvScanVideos | SvScanAudio).processExistingMedia();
    ASSERT_EQ(delivered_.size(), 5u);
    std::vector<unsigned> order;
    for (const auto &d : delivered_) {
        order.push_back(d.type);
        EXPECT_FALSE(d.item->isDeleted());
    }
    EXPECT_EQ(order, (std::vector<unsigned>{SvResultPhoto, SvResultPhoto, SvResultVideo, SvResultVideo, SvResultAudio}))
        << "photos, then videos, then audio";

    auto pulled = std::static_pointer_cast<PhotoInfo>(delivered_[0].item);
    EXPECT_EQ(pulled->devicePath(), withThumb.path);
    EXPECT_FALSE(QImage(pulled->thumbImagePath()).isNull()) << "made from the phone's own thumbnail";
    auto missing = std::static_pointer_cast<PhotoInfo>(delivered_[1].item);
    EXPECT_TRUE(missing->thumbImagePath().isEmpty());
    EXPECT_FALSE(missing->thumbImageDef().isNull()) << "keeps its placeholder";

    // The listing entry's 75 reads back as 01:15, in minutes and seconds.
    EXPECT_EQ(std::static_pointer_cast<VideoInfo>(delivered_[2].item)->duration(), "01:15");
    EXPECT_EQ(std::static_pointer_cast<VideoInfo>(delivered_[3].item)->duration(), "00:00")
        << "a video whose pull fails keeps no length";

    auto audio = std::static_pointer_cast<AudioInfo>(delivered_[4].item);
    EXPECT_EQ(audio->name(), "Night Drive.flac");
    // The format reads FLAC for the .flac name; size and device path come from the listing
    // unchanged.
    EXPECT_EQ(audio->format(), "FLAC");
    EXPECT_EQ(audio->size(), 4096u);
    EXPECT_EQ(audio->devicePath(), "/sdcard/Music/Night Drive.flac");

    /* Nothing pulled stays in the scan's folder. */
    QStringList left = QDir(work_.filePath("scan")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    EXPECT_EQ(left, QStringList{"thumbnails"});
}

TEST_F(MediaProcessor, ListingStopsWhenAsked)
{
    phone_->photos = {MediaInfo{1, "", 0, "/a.jpg", 1, "a.jpg"}, MediaInfo{1, "", 0, "/b.jpg", 1, "b.jpg"}};
    int asked = 0;
    // The stop check answers false on its first call and true on every later one, so only one of
    // the two photos is delivered.
    processor(SvScanGallery).processExistingMedia([&] { return ++asked > 1; });
    EXPECT_EQ(delivered_.size(), 1u);
}

} // namespace
