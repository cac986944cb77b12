/*
 * Checks the result item classes on their own: display texts for calls, messages, conversations
 * and contacts; reading a media item's name, format, size and kind from a real file; when
 * thumbnail work is requested; sorting; and each result code's category. Files are written into a
 * QTemporaryDir so items read real content, and attachment names are chosen to mislead so that
 * only content can decide the kind. The Thumbnails fixture installs a RecordingThumbnailer as the
 * current SvThumbnailer and clears it after each test. Through the recorder, tests see which
 * requests an item makes, in what state, and what lands on the item afterwards.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

#include "platform/SvCommon.h"
#include "results/SvDataItem.h"
#include "results/SvMediaItem.h"
#include "results/SvResultTypes.h"
#include "results/SvSortDescriptor.h"
#include "results/SvThumbnailer.h"

namespace {

TEST(ResultItems, CallTexts)
{
    struct Case {
        int32_t type;
        double duration;
        const char *typeText, *durationText;
    };
    // Traced: 3725 s is 1 h 2 min 5 s. 59.9 shows as 59, so fractions are dropped. Hours are not
    // capped at two digits, since 360000 s is 100 h. A negative duration shows zero. Types 0 and 1
    // are In and Out; any other value, including -1 and 7, reads Missed.
    const Case cases[] = {
        {0, 3725, "In", "01:02:05"},   {1, 0, "Out", "00:00:00"},       {2, 59.9, "Missed", "00:00:59"},
        {-1, 360000, "Missed", "100:00:00"}, {7, -5, "Missed", "00:00:00"},
    };
    for (const Case &c : cases) {
        CallHistoryInfo call;
        call.setType(c.type);
        call.setDuration(c.duration);
        EXPECT_EQ(call.typeString(), c.typeText) << c.type;
        EXPECT_EQ(call.durationString(), c.durationText) << c.duration;
    }
}

TEST(ResultItems, DateTextsInLocalTimeAndEmptyWithoutDate)
{
    QDateTime when(QDate(2014, 3, 9), QTime(7, 5, 3));
    CallHistoryInfo call;
    MessageInfo message;
    // Without a date, every date text is empty.
    EXPECT_EQ(call.dateString(), "");
    EXPECT_EQ(message.dateTimeString(), "");
    EXPECT_EQ(message.dateString(), "");

    call.setDate(when.toUTC()); /* shown in local time whatever it was given in */
    message.setDate(when);
    EXPECT_EQ(call.dateString(), "2014-03-09 07:05:03");
    EXPECT_EQ(message.dateTimeString(), "2014-03-09 07:05:03");
    EXPECT_EQ(message.dateString(), "2014-03-09");
}

TEST(ResultItems, DefaultsAndEmptyTextGetters)
{
    CallHistoryInfo call;
    // The text getters of calls, messages and conversations return empty but non-null strings by
    // default.
    EXPECT_FALSE(call.name().isNull());
    EXPECT_FALSE(call.phone().isNull());
    EXPECT_EQ(call.type(), 0);
    EXPECT_FALSE(call.isDeleted());
    EXPECT_FALSE(call.isSelected());

    MessageInfo message;
    EXPECT_FALSE(message.content().isNull());
    EXPECT_FALSE(message.isSend());

    MessagesInfo conversation;
    EXPECT_TRUE(conversation.messages().isEmpty());
    EXPECT_FALSE(conversation.toPhoneNumber().isNull());

    /* A contact's fields stay unset until the scan sets them. */
    ContactInfo contact;
    EXPECT_TRUE(contact.name().isNull());
    EXPECT_FALSE(contact.phoneNumber().has_value());
    EXPECT_FALSE(contact.email().has_value());

    VideoInfo video;
    // A video shows "00:00" until a thumbnailer sets its duration.
    EXPECT_EQ(video.duration(), "00:00");
    EXPECT_EQ(video.preferredThumbSize(), QSizeF(0, 0));
    EXPECT_EQ(video.imgColorType(), 0u);
    EXPECT_FALSE(video.thumbProcessed());
    // Placeholder images exist before any path is set.
    EXPECT_FALSE(video.thumbImageDef().isNull());
    EXPECT_FALSE(PhotoInfo().thumbImageDef().isNull());
    /* Placeholders are loaded once and shared. */
    EXPECT_EQ(PhotoInfo().thumbImageDef().cacheKey(), PhotoInfo().thumbImageDef().cacheKey());
}

TEST(ResultItems, UpdatesReplaceWholeValues)
{
    MessagesInfo conversation;
    auto first = std::make_shared<MessageInfo>();
    // setMessages takes a whole list, and the test then swaps in a longer one.
    conversation.setMessages({first});
    MessageList held = conversation.messages();
    conversation.setMessages({first, std::make_shared<MessageInfo>()});
    EXPECT_EQ(held.size(), 1); /* what a reader holds does not change under it */
    EXPECT_EQ(conversation.messages().size(), 2);
}

TEST(ResultItems, ContactDetailRows)
{
    ContactInfo contact;
    contact.setPhoneNumber(QStringList{"111", "222"});
    contact.setEmail(QStringList{"a@b.c"});
    // Rows come as each phone, then each e-mail, then the address when set. Two phones and one
    // e-mail give three rows, an address makes a fourth at the end, and a contact with nothing set
    // gives none.
    auto rows = ContactDetailItem::rowsOf(contact);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].type, "Phone Number");
    EXPECT_EQ(rows[1].content, "222");
    EXPECT_EQ(rows[2].type, "Email");

    contact.setAddress("1 Main Street");
    rows = ContactDetailItem::rowsOf(contact);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[3].type, "Address");
    EXPECT_EQ(rows[3].content, "1 Main Street");
    EXPECT_TRUE(ContactDetailItem::rowsOf(ContactInfo()).isEmpty());
}

/* The path of a new file with the content; empty when it cannot be made. */
QString written(const QTemporaryDir &dir, const char *fileName, const QByteArray &content)
{
    QString path = dir.filePath(fileName);
    QFile file(path);
    // A short write also counts as failure, so the caller's ASSERT stops before an item reads a
    // partial file.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return {};
    return path;
}

TEST(ResultItems, AudioFromLocalFile)
{
    QTemporaryDir dir;
    struct Case {
        const char *fileName;
        QByteArray content;
        const char *name, *format;
        uint64_t size;
    };
    // Traced: the name drops only the last suffix ("Song.final.mp3" gives "Song.final"), and a
    // leading dot alone is not a suffix. The format is the suffix in upper case, and the size is
    // the file's byte count.
    const Case cases[] = {
        {"Song.final.mp3", QByteArray(1234, 'x'), "Song.final", "MP3", 1234},
        {"voice", QByteArray(10, 'x'), "voice", "", 10},
        {".hidden", QByteArray(3, 'x'), ".hidden", "", 3},
        {"Notes.Txt", QByteArray(), "Notes", "TXT", 0},
    };
    for (const Case &c : cases) {
        QString path = written(dir, c.fileName, c.content);
        ASSERT_FALSE(path.isEmpty());

        DocumentInfo item;
        item.setLocalPath(path);
        EXPECT_EQ(item.localPath(), path);
        EXPECT_EQ(item.name(), c.name) << c.fileName;
        EXPECT_EQ(item.format(), c.format) << c.fileName;
        EXPECT_EQ(item.size(), c.size) << c.fileName;
    }
    // With no file at the path, name and format still come from the path, and the size is 0.
    AudioInfo missing;
    missing.setLocalPath(dir.filePath("gone.ogg"));
    EXPECT_EQ(missing.name(), "gone");
    EXPECT_EQ(missing.format(), "OGG");
    EXPECT_EQ(missing.size(), 0u);
}

// A real 4×4 PNG encoded in memory, so the attachment test has actual image content.
QByteArray pngBytes()
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Only a header followed by zeros, which the test expects to be enough to classify the file as
// audio.
QByteArray wavBytes()
{
    QByteArray bytes("RIFF");
    bytes += QByteArray("\x24\x00\x00\x00", 4) + "WAVEfmt ";
    bytes += QByteArray(32, '\0');
    return bytes;
}

// A short header and zero padding, which the test expects to be read as video.
QByteArray mp4Bytes()
{
    return QByteArray("\x00\x00\x00\x18", 4) + "ftypisom" + QByteArray(12, '\0');
}

TEST(ResultItems, AttachmentClassifiedByContent)
{
    QTemporaryDir dir;
    // Placeholders are compared by cacheKey, so the check is that the item uses the same shared
    // image, not merely an equal one.
    const QImage photo = SvMediaItem::placeholder("pic_photo");
    const QImage video = SvMediaItem::placeholder("pic_video");
    const QImage voice = SvMediaItem::placeholder("pic_voice");
    struct Case {
        const char *fileName;
        QByteArray content;
        uint32_t type;
        const char *duration;
        QImage placeholder;
    };
    /* Names mislead on purpose: the content decides. */
    const Case cases[] = {
        {"a.bin", pngBytes(), SvMediaInfo::Image, "", photo},
        {"b.jpg", wavBytes(), SvMediaInfo::Audio, "", voice},
        {"c.txt", mp4Bytes(), SvMediaInfo::Video, "00:00", video},
        {"d.mp4", QByteArray("plain words\n"), SvMediaInfo::Text, "", photo},
    };
    for (const Case &c : cases) {
        QString path = written(dir, c.fileName, c.content);
        ASSERT_FALSE(path.isEmpty());

        SvMediaInfo item;
        item.setLocalPath(path);
        EXPECT_EQ(item.fileType(), c.type) << c.fileName;
        EXPECT_EQ(item.duration(), c.duration) << c.fileName;
        // Text content gets the photo placeholder and an empty duration, while video gets "00:00".
        EXPECT_EQ(item.thumbImageDef().cacheKey(), c.placeholder.cacheKey()) << c.fileName;
    }
}

/* Notes every request and what the item looked like at that moment. */
class RecordingThumbnailer : public SvThumbnailer {
public:
    struct Call {
        const SvMediaItem *item;
        bool video;
        // Whether the item already counted as processed when the request arrived.
        bool processedBefore;
    };
    std::vector<Call> calls;

    // Sets a path and a colour type, so tests can see the results land on the requesting item.
    void makePhotoThumbnail(SvMediaItem &item) override
    {
        calls.push_back({&item, false, item.thumbProcessed()});
        item.setThumbImagePath("/tmp/thumb.jpg");
        item.setImgColorType(SvColorBlack);
    }
    void makeVideoThumbnail(SvMediaItem &item) override
    {
        calls.push_back({&item, true, item.thumbProcessed()});
        item.setDuration("01:40");
    }
};

class Thumbnails : public ::testing::Test {
protected:
    // Makes the recorder the thumbnailer that items call. TearDown clears it so it does not carry
    // over into other tests.
    void SetUp() override { SvThumbnailer::setCurrent(recorder); }
    void TearDown() override { SvThumbnailer::setCurrent(nullptr); }
    std::shared_ptr<RecordingThumbnailer> recorder = std::make_shared<RecordingThumbnailer>();
};

TEST_F(Thumbnails, PhotoMadeWhenEitherPathIsSet)
{
    PhotoInfo found;
    // Setting a path alone is expected to request a photo thumbnail at once, with no explicit
    // call.
    found.setLocalPath("/x/found.jpg");
    PhotoInfo existing;
    // This first path already triggers the request for this item.
    existing.setThumbDevicePath("/sdcard/DCIM/.thumbnails/1.jpg");
    existing.setDevicePath("/sdcard/DCIM/1.jpg"); /* no further attempt */

    ASSERT_EQ(recorder->calls.size(), 2u);
    EXPECT_EQ(recorder->calls[0].item, &found);
    EXPECT_EQ(recorder->calls[1].item, &existing);
    for (const auto &call : recorder->calls) {
        EXPECT_FALSE(call.video);
        // Each request finds the item already marked processed, so the mark is set before the
        // thumbnailer runs.
        EXPECT_TRUE(call.processedBefore);
    }
    EXPECT_EQ(found.localPath(), "/x/found.jpg");
    EXPECT_EQ(found.thumbImagePath(), "/tmp/thumb.jpg");
    EXPECT_EQ(found.imgColorType(), uint32_t(SvColorBlack));
}

TEST_F(Thumbnails, VideoAndAttachmentsOnDemand)
{
    VideoInfo video;
    video.setLocalPath("/x/clip.mp4");
    // Unlike a photo, a video waits for processThumbImage before requesting.
    EXPECT_TRUE(recorder->calls.empty());
    video.processThumbImage();
    ASSERT_EQ(recorder->calls.size(), 1u);
    EXPECT_TRUE(recorder->calls[0].video);
    EXPECT_TRUE(recorder->calls[0].processedBefore);
    EXPECT_EQ(video.duration(), "01:40");

    struct Case {
        uint32_t type;
        int requests;
        bool video;
        bool processed;
    };
    // Images and videos request once. Audio makes no request but counts as processed with its
    // placeholder, and text and other kinds stay unprocessed.
    const Case cases[] = {
        {SvMediaInfo::Image, 1, false, true},
        {SvMediaInfo::Video, 1, true, true},
        {SvMediaInfo::Audio, 0, false, true}, /* keeps its placeholder */
        {SvMediaInfo::Text, 0, false, false},
        {SvMediaInfo::Other, 0, false, false},
    };
    for (const Case &c : cases) {
        recorder->calls.clear();
        SvMediaInfo attachment;
        attachment.setFileType(c.type);
        attachment.processThumbImage();
        ASSERT_EQ(int(recorder->calls.size()), c.requests) << c.type;
        if (c.requests)
            EXPECT_EQ(recorder->calls[0].video, c.video) << c.type;
        EXPECT_EQ(attachment.thumbProcessed(), c.processed) << c.type;
    }
}

TEST(ResultItems, DefaultThumbnailerKeepsPlaceholder)
{
    // Outside the Thumbnails fixture nothing is installed. A path still marks the photo processed,
    // but it gets no thumbnail path and keeps the shared placeholder.
    PhotoInfo photo;
    QImage placeholder = photo.thumbImageDef();
    photo.setLocalPath("/nowhere/p.jpg");
    EXPECT_TRUE(photo.thumbProcessed());
    EXPECT_TRUE(photo.thumbImagePath().isNull());
    EXPECT_EQ(photo.thumbImageDef().cacheKey(), placeholder.cacheKey());
}

// A null name leaves the name unset, which sorts as an empty name below.
std::shared_ptr<ContactInfo> contact(const char *name, bool deleted)
{
    auto item = std::make_shared<ContactInfo>();
    if (name)
        item->setName(name);
    item->setIsDeleted(deleted);
    return item;
}

// Adds "*" to each deleted item's name, so one vector shows both order and deletion.
std::vector<QString> namesOf(const std::vector<std::shared_ptr<SvDataItem>> &items)
{
    std::vector<QString> names;
    for (const auto &item : items)
        names.push_back(item->valueForKey("name").toString() + (item->isDeleted() ? "*" : ""));
    return names;
}

TEST(ResultItems, SortDeletedFirstInBothDirections)
{
    std::vector<std::shared_ptr<SvDataItem>> items = {
        contact("Bob", false), contact("Dan", true), contact("Amy", false), contact("Cat", true),
        contact(nullptr, false),
    };
    // Traced: descending gives Dan*, Cat*, Bob, Amy, "", and ascending gives Cat*, Dan*, "", Amy,
    // Bob. Deleted items come first in both directions, and an unset name sorts lowest.
    std::stable_sort(items.begin(), items.end(), SvSortDescriptor("name", false));
    EXPECT_EQ(namesOf(items), (std::vector<QString>{"Dan*", "Cat*", "Bob", "Amy", ""}));
    std::stable_sort(items.begin(), items.end(), SvSortDescriptor("name", true));
    EXPECT_EQ(namesOf(items), (std::vector<QString>{"Cat*", "Dan*", "", "Amy", "Bob"}));

    SvSortDescriptor byName("name", true);
    // A deleted item orders before a live one whatever the names, so deleted "Zed" against live
    // "Amy" gives Ascending.
    EXPECT_EQ(byName.compareObject(*contact("Zed", true), *contact("Amy", false)), SvSortDescriptor::Ascending);
    EXPECT_EQ(byName.compareObject(*contact("Amy", false), *contact("Zed", true)), SvSortDescriptor::Descending);
    EXPECT_EQ(byName.compareObject(*contact("Amy", false), *contact("Amy", false)), SvSortDescriptor::Same);
}

TEST(ResultItems, SortByOtherKeys)
{
    auto conversation = [](const char *caption) {
        auto item = std::make_shared<MessagesInfo>();
        item->setToPhoneNumber(caption);
        return item;
    };
    // Case-insensitive order would put "a" first, so "B" first shows the comparison is
    // case-sensitive.
    std::vector<std::shared_ptr<SvDataItem>> items = {conversation("b"), conversation("B"), conversation("a")};
    std::sort(items.begin(), items.end(), SvSortDescriptor("toPhoneNumber", true));
    EXPECT_EQ(items[0]->valueForKey("toPhoneNumber").toString(), "B"); /* by character code */
    EXPECT_EQ(items[2]->valueForKey("toPhoneNumber").toString(), "b");

    auto audio = [](uint64_t size) {
        auto item = std::make_shared<AudioInfo>();
        item->setSize(size);
        return item;
    };
    // As texts the order would be "20", "3000", "900"; as numbers it is 20, 900, 3000. The last
    // element shows which comparison was used.
    std::vector<std::shared_ptr<SvDataItem>> files = {audio(900), audio(20), audio(3000)};
    std::sort(files.begin(), files.end(), SvSortDescriptor("size", true));
    EXPECT_EQ(files[0]->valueForKey("size").toULongLong(), 20u); /* numbers, not texts */
    EXPECT_EQ(files[2]->valueForKey("size").toULongLong(), 3000u);
}

TEST(ResultItems, CategoriesOfResultCodes)
{
    struct Case {
        unsigned code;
        const char *key;
        uint32_t flag;
    };
    // Each result code maps to a key and a bit flag. WhatsApp media shares the WhatsApp flag 8,
    // while progress and the unknown code 10 have no key and flag 0.
    const Case cases[] = {
        {SvResultProgress, nullptr, 0},
        {SvResultContact, "leftOutline_Contacts", 1},
        {SvResultCall, "leftOutline_Call", 2},
        {SvResultMessages, "leftOutline_Messages", 4},
        {SvResultWhatsApp, "leftOutline_Whatsapp", 8},
        {SvResultWhatsAppMedia, "leftOutline_WatsappAttachments", 8},
        {SvResultPhoto, "leftOutline_Gallery", 16},
        {SvResultVideo, "leftOutline_Videos", 64},
        {SvResultAudio, "leftOutline_Audio", 32},
        {SvResultDocument, "leftOutline_Documents", 128},
        {10, nullptr, 0},
    };
    for (const Case &c : cases) {
        EXPECT_STREQ(SvCategoryKeyOf(c.code), c.key) << c.code;
        EXPECT_EQ(SvCategoryFlagOf(c.code), c.flag) << c.code;
    }
}

} // namespace
