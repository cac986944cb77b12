/*
 * Tests for the recovery export: the file-name helpers (safe names, free names, timestamped export
 * folders), the selection that sorts result items into per-category lists, and the exporter that
 * writes text files and copies or pulls media into one folder. The ExportTest fixture makes a
 * fresh export folder under a temporary root and writes "found" source files beside it. It gives
 * the exporter a FakePhone pull, so device-only items come from memory. Each export test builds a
 * SvExportSelection and runs it once. It then checks the folder's entries, the file bytes, the
 * SvExportResult counts and failures, and the progress or cancel behaviour.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <vector>

#include "export/SvExportNames.h"
#include "export/SvRecoveryExport.h"
#include "results/SvResultTypes.h"

namespace {

// Returns the marker "<missing>" rather than an empty array when the file can't be opened. An
// absent file therefore never equals an expected empty content.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Parent folders are created first. ASSERT_TRUE in a void helper only returns from this helper, so
// a failed open skips the write but does not stop the calling test.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QStringList lines(const QByteArray &text)
{
    // Splits on '\n' only. A text ending in a line end yields a trailing empty string, which the
    // expected lists below include.
    return QString::fromUtf8(text).split(QLatin1Char('\n'));
}

/* Every entry of a folder, sorted (hidden ones too). */
QStringList entries(const QString &folder)
{
    // Sorting by name keeps comparisons with expected lists independent of directory order.
    // NoDotAndDotDot drops "." and "..".
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

QDateTime at(int day, int hour, int minute, int second)
{
    // Every test time lies in one fixed month and year. Only the day and the clock time vary, so
    // the expected text can spell out full timestamps.
    return QDateTime(QDate(2016, 3, day), QTime(hour, minute, second));
}

// Tests pass both std::nullopt and empty lists. The contacts file writes no value lines for
// either.
ContactInfoPtr contact(const QString &name, std::optional<QStringList> numbers, std::optional<QStringList> emails)
{
    auto item = std::make_shared<ContactInfo>();
    item->setName(name);
    item->setPhoneNumber(std::move(numbers));
    item->setEmail(std::move(emails));
    return item;
}

// A null name skips setName and leaves the item's default. In the calls test, that call's name
// field comes out empty.
CallHistoryInfoPtr call(const QString &name, const QString &phone, const QDateTime &date, int type, double seconds)
{
    auto item = std::make_shared<CallHistoryInfo>();
    if (!name.isNull())
        item->setName(name);
    item->setPhone(phone);
    item->setDate(date);
    item->setType(type);
    item->setDuration(seconds);
    return item;
}

// A null content skips setContent. The conversation file then shows only the leading space for
// that message.
MessageInfoPtr message(const QDateTime &date, bool sent, const QString &content)
{
    auto item = std::make_shared<MessageInfo>();
    item->setDate(date);
    item->setIsSend(sent);
    if (!content.isNull())
        item->setContent(content);
    return item;
}

MessagesInfoPtr conversation(const QString &caption, MessageList messages)
{
    auto item = std::make_shared<MessagesInfo>();
    item->setToPhoneNumber(caption);
    item->setMessages(std::move(messages));
    return item;
}

// An empty path leaves that path unset. An item with neither path is exported as the "(no file)"
// failure, and an item with only a device path goes through the pull.
template <class T>
std::shared_ptr<T> media(const QString &localPath, const QString &devicePath = {})
{
    auto item = std::make_shared<T>();
    if (!localPath.isEmpty())
        item->setLocalPath(localPath);
    if (!devicePath.isEmpty())
        item->setDevicePath(devicePath);
    return item;
}

/* A phone whose files are held in memory; an unknown path fails. */
struct FakePhone {
    // Device path to the bytes the pull writes to the local file.
    std::map<QString, QByteArray> files;
    // Every device path the exporter asked for, in call order, found or not.
    QStringList asked;

    SvRecoveryExport::PullFunction pull()
    {
        // The stop callback is ignored. The pull succeeds only when the whole content is written
        // to the truncated local file. The lambda captures this, so the phone must outlive the
        // run; as a fixture member it does.
        return [this](const QString &devicePath, const QString &localPath, const std::function<bool()> &) {
            asked.append(devicePath);
            auto found = files.find(devicePath);
            if (found == files.end())
                return false;
            QFile out(localPath);
            return out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                   out.write(found->second) == found->second.size();
        };
    }
};

// Each test gets its own temporary root holding "chosen" (the parent of the export folder) and
// "found" (the source files). The export folder itself is made in SetUp at a fixed time.
class ExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        parent = root.filePath("chosen");
        sources = root.filePath("found");
        // ASSERT_FALSE ends the test at once if no folder could be made. Every later export would
        // otherwise run against an empty path.
        folder = SvMakeExportFolder(parent, at(5, 14, 25, 1));
        ASSERT_FALSE(folder.isEmpty());
    }

    /* A found (deleted) file on this computer. */
    QString source(const QString &relative, const QByteArray &content)
    {
        // Relative paths may include subfolders, which writeFile creates. Different subfolders let
        // two sources share one file name.
        QString path = QDir(sources).filePath(relative);
        writeFile(path, content);
        return path;
    }

    // Each call runs a fresh exporter once against the fixture folder, using the fake phone's
    // pull. When a vector is given, it collects every reported percentage in order.
    SvExportResult exportAll(SvExportSelection selection, std::vector<double> *progress = nullptr)
    {
        SvRecoveryExport exporter(std::move(selection));
        exporter.setPull(phone.pull());
        if (progress)
            exporter.setProgressCallback([progress](double percent) { progress->push_back(percent); });
        return exporter.run(folder);
    }

    QByteArray exported(const QString &name) const { return readAll(QDir(folder).filePath(name)); }

    QTemporaryDir root;
    QString parent, sources, folder;
    FakePhone phone;
};

// SvSafeFileName should keep only the last path component and map a result that is empty, "." or
// ".." to "unnamed". Control characters become "_", while non-ASCII text, backslashes and leading
// dots stay. For example, in "bad\nname\x01\x7f.jpg" the line feed, 0x01 and 0x7f each become one
// "_", giving "bad_name__.jpg".
TEST(ExportNames, SafeFileNamesStayOneNameInTheFolder)
{
    struct Case {
        QString given, expected;
    };
    const Case cases[] = {
        {"/storage/emulated/0/DCIM/Camera/IMG_1.jpg", "IMG_1.jpg"},
        {"../../../etc/passwd", "passwd"},
        {"..", "unnamed"},
        {".", "unnamed"},
        {"/sdcard/..", "unnamed"},
        {"", "unnamed"},
        {"/sdcard/DCIM/", "unnamed"},
        {"/", "unnamed"},
        {QString::fromUtf8("bad\nname\x01\x7f.jpg"), "bad_name__.jpg"},
        {QString::fromUtf8("Urlaub \xc3\xa9t\xc3\xa9 \xf0\x9f\x98\x80.jpg"), QString::fromUtf8("Urlaub \xc3\xa9t\xc3\xa9 \xf0\x9f\x98\x80.jpg")},
        {"back\\slash.jpg", "back\\slash.jpg"},
        {".nomedia", ".nomedia"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SvSafeFileName(c.given), c.expected) << c.given.toStdString();
}

// Overlong names are cut to at most 240 UTF-8 bytes, keeping the extension and never splitting a
// character. The emoji case is 100 four-byte characters, 400 bytes, so a plain byte cut could land
// mid-character. The last case has no extension, so endsWith("") always holds and only the length
// and character checks count.
TEST(ExportNames, LongNamesAreShortenedKeepingTheExtension)
{
    const QString emoji = QString::fromUtf8("\xf0\x9f\x98\x80"); /* 4 bytes, a surrogate pair */
    struct Case {
        QString given, extension;
    };
    const Case cases[] = {
        {QString(300, QLatin1Char('x')) + ".jpg", ".jpg"},
        {emoji.repeated(100) + ".mp4", ".mp4"},
        {QString(300, QLatin1Char('y')), ""},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        QString name = SvSafeFileName(c.given);
        EXPECT_LE(name.toUtf8().size(), 240);
        EXPECT_TRUE(name.endsWith(c.extension));
        EXPECT_EQ(QString::fromUtf8(name.toUtf8()), name) << "no half character";
        /* Room is left for a suffix: the second file of the name fits too. */
        EXPECT_FALSE(SvCreateFreeFile(dir.path(), name).isEmpty());
        // This second call must add a suffix such as " (2)", which still has to fit after the
        // shortening.
        EXPECT_FALSE(SvCreateFreeFile(dir.path(), name).isEmpty());
    }
}

// Free names insert " (n)" before the last extension only ("x.tar (2).gz"). A leading-dot name
// counts as having no extension. A dangling symlink counts as a taken name, and its target is not
// created.
TEST(ExportNames, FreeFileNeverReusesAName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere"), dir.filePath("link.jpg"))); /* dangling */
    struct Case {
        QString wanted, created;
    };
    const Case cases[] = {
        {"a.jpg", "a.jpg"},       {"a.jpg", "a (2).jpg"},     {"a.jpg", "a (3).jpg"},
        {"README", "README"},     {"README", "README (2)"},   {".hidden", ".hidden"},
        {".hidden", ".hidden (2)"}, {"link.jpg", "link (2).jpg"}, {"x.tar.gz", "x.tar.gz"},
        {"x.tar.gz", "x.tar (2).gz"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SvCreateFreeFile(dir.path(), c.wanted), dir.filePath(c.created)) << c.wanted.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("nowhere"))) << "the link was not followed";
    // A missing folder is not created here; the result is an empty string.
    EXPECT_EQ(SvCreateFreeFile(dir.filePath("missing"), "a.jpg"), "");
}

// Export folders are named PSV_Export_ plus a yyyyMMddhhmmss stamp, and " (2)" is added when that
// name is already used.
TEST(ExportNames, ExportFolderIsNewEachTime)
{
    QTemporaryDir dir;
    const QDateTime now = at(5, 14, 25, 1);
    // Three missing levels, which SvMakeExportFolder is expected to create.
    const QString parent = dir.filePath("made/on/demand");
    EXPECT_EQ(SvMakeExportFolder(parent, now), parent + "/PSV_Export_20160305142501");
    EXPECT_EQ(SvMakeExportFolder(parent, now), parent + "/PSV_Export_20160305142501 (2)");
    // A plain file with the next second's name blocks that name too, so the folder one second
    // later gets " (2)".
    writeFile(parent + "/PSV_Export_20160305142502", "a file in the way");
    EXPECT_EQ(SvMakeExportFolder(parent, now.addSecs(1)), parent + "/PSV_Export_20160305142502 (2)");

    writeFile(dir.filePath("plain"), "not a folder");
    // A parent that is a file, a path below a file, and an empty parent each give an empty string.
    EXPECT_EQ(SvMakeExportFolder(dir.filePath("plain"), now), "");
    EXPECT_EQ(SvMakeExportFolder(dir.filePath("plain/below"), now), "");
    EXPECT_EQ(SvMakeExportFolder(QString(), now), "");
}

// add returns true only when the item's class matches the result type's category. A video as a
// photo, a document as audio, the progress code and the unknown code 42 are refused and file
// nothing.
TEST(ExportSelection, FilesItemsByResultType)
{
    SvExportSelection selection;
    EXPECT_TRUE(selection.add(SvResultContact, std::make_shared<ContactInfo>()));
    EXPECT_TRUE(selection.add(SvResultWhatsApp, std::make_shared<MessagesInfo>()));
    EXPECT_TRUE(selection.add(SvResultAudio, std::make_shared<AudioInfo>()));
    EXPECT_TRUE(selection.add(SvResultDocument, std::make_shared<DocumentInfo>()));
    EXPECT_TRUE(selection.add(SvResultWhatsAppMedia, std::make_shared<SvMediaInfo>()));
    /* Wrong class for the code, a document as audio, no category. */
    EXPECT_FALSE(selection.add(SvResultPhoto, std::make_shared<VideoInfo>()));
    EXPECT_FALSE(selection.add(SvResultAudio, std::make_shared<DocumentInfo>()));
    EXPECT_FALSE(selection.add(SvResultProgress, std::make_shared<ContactInfo>()));
    EXPECT_FALSE(selection.add(42, std::make_shared<ContactInfo>()));
    // include makes the category present but empty. Photos, videos and messages, never touched,
    // stay unset.
    selection.include(SvResultCall);

    EXPECT_EQ(selection.contacts->size(), 1);
    EXPECT_EQ(selection.whatsApp->size(), 1);
    EXPECT_EQ(selection.audio->size(), 1);
    EXPECT_EQ(selection.documents->size(), 1);
    EXPECT_EQ(selection.whatsAppAttachments->size(), 1);
    EXPECT_TRUE(selection.calls && selection.calls->isEmpty());
    EXPECT_FALSE(selection.photos);
    EXPECT_FALSE(selection.videos);
    EXPECT_FALSE(selection.messages);
}

// hasExistedData is expected to be true only for photos, videos and audio not marked deleted, the
// items that must come from the phone. Deleted media, documents, attachments, contacts and an
// empty selection give false.
TEST(ExportSelection, ExistingDataNeedsThePhone)
{
    // Returns the item unchanged, so both helpers yield the same pointer types for the case table.
    auto existing = [](auto item) { return item; };
    auto deleted = [](auto item) {
        item->setIsDeleted(true);
        return item;
    };
    struct Case {
        const char *what;
        unsigned type;
        SvDataItemPtr item;
        bool needsPhone;
    };
    const Case cases[] = {
        {"existing photo", SvResultPhoto, existing(std::make_shared<PhotoInfo>()), true},
        {"existing video", SvResultVideo, existing(std::make_shared<VideoInfo>()), true},
        {"existing audio", SvResultAudio, existing(std::make_shared<AudioInfo>()), true},
        {"deleted photo", SvResultPhoto, deleted(std::make_shared<PhotoInfo>()), false},
        {"deleted audio", SvResultAudio, deleted(std::make_shared<AudioInfo>()), false},
        {"document", SvResultDocument, existing(std::make_shared<DocumentInfo>()), false},
        {"attachment", SvResultWhatsAppMedia, existing(std::make_shared<SvMediaInfo>()), false},
        {"contact", SvResultContact, existing(std::make_shared<ContactInfo>()), false},
    };
    for (const Case &c : cases) {
        SvExportSelection selection;
        ASSERT_TRUE(selection.add(c.type, c.item));
        EXPECT_EQ(selection.hasExistedData(), c.needsPhone) << c.what;
    }
    EXPECT_FALSE(SvExportSelection().hasExistedData());
}

// Each contact becomes the headers "Name:", "Phone number:" and "Email:", each value on its own
// line indented by three spaces, then an empty line. An unset list and an empty list both give no
// value lines. An empty name still gives the three-space line.
TEST_F(ExportTest, ContactsFileLineByLine)
{
    SvExportSelection selection;
    selection.contacts = {{
        contact("Anna", QStringList{"+49 30 1234", "0170 555"}, std::nullopt),
        contact(QString::fromUtf8("J\xc3\xbcrgen"), std::nullopt, QStringList{"j@example.org"}),
        contact("", QStringList{}, QStringList{}),
    }};
    SvExportResult result = exportAll(selection);

    const QStringList expected = {
        "Name:", "   Anna", "Phone number:", "   +49 30 1234", "   0170 555", "Email:", "",
        "Name:", QString::fromUtf8("   J\xc3\xbcrgen"), "Phone number:", "Email:", "   j@example.org", "",
        "Name:", "   ", "Phone number:", "Email:", "",
        "", /* after the final line end */
    };
    EXPECT_EQ(lines(exported("contacts.txt")), expected);
    EXPECT_FALSE(exported("contacts.txt").startsWith("\xef\xbb\xbf")) << "no byte-order mark";
    EXPECT_TRUE(result.failed.isEmpty());
    // savedFiles counts the single text file.
    EXPECT_EQ(result.savedFiles, 1);
}

// Calls follow each other with no line end, and every field is followed by three spaces, so an
// empty name or phone leaves six spaces. Type 0 shows "In", 1 "Out" and -1 "Missed". The duration
// is hh:mm:ss: 3725 s is 1 h 2 min 5 s, giving 01:02:05, and 59.9 s is cut down to 00:00:59. An
// invalid date gives an empty date field.
TEST_F(ExportTest, CallsFollowEachOtherOnOneLine)
{
    SvExportSelection selection;
    selection.calls = {{
        call("Anna", "+4930", at(9, 7, 5, 3), 0, 3725),
        call(QString(), "112", at(10, 23, 0, 0), 1, 59.9),
        call("Bob", "", QDateTime(), -1, 0),
    }};
    exportAll(selection);
    EXPECT_EQ(exported("callHistory.txt"),
              "Anna   +4930   2016-03-09 07:05:03   In   01:02:05   "
              "   112   2016-03-10 23:00:00   Out   00:00:59   "
              "Bob         Missed   00:00:00   ");
}

// A conversation is its caption line, then for each message "date   send" or "receive" and the
// content after one space. A null content leaves just " ", and a second content line follows
// unindented. An empty line closes each conversation, including one with no messages. WhatsApp
// conversations go to their own file in the same layout.
TEST_F(ExportTest, ConversationsLineByLine)
{
    SvExportSelection selection;
    selection.messages = {{
        conversation("Anna", {message(at(9, 7, 5, 3), true, "Hello"), message(at(9, 7, 6, 0), false, QString()),
                              message(at(9, 8, 0, 0), false, "two\nlines")}),
        conversation("+4930", {}),
    }};
    selection.whatsApp = {{conversation("Group", {message(at(11, 12, 0, 0), false, "Hi")})}};
    exportAll(selection);

    const QStringList expectedMessages = {
        "Anna", "2016-03-09 07:05:03   send", " Hello", "2016-03-09 07:06:00   receive", " ",
        "2016-03-09 08:00:00   receive", " two", "lines", "",
        "+4930", "",
        "",
    };
    EXPECT_EQ(lines(exported("messages.txt")), expectedMessages);
    EXPECT_EQ(lines(exported("messagesWhatsapp.txt")),
              QStringList({"Group", "2016-03-11 12:00:00   receive", " Hi", "", ""}));
}

// A text file appears only when its category holds at least one item. Contacts and calls that are
// shown but empty, or a wholly empty selection, write no text file.
TEST_F(ExportTest, TextFilesOnlyForCategoriesWithSelectedItems)
{
    struct Case {
        const char *what;
        SvExportSelection selection;
        QStringList files;
    };
    SvExportSelection onlyMedia;
    onlyMedia.photos = {{media<PhotoInfo>(source("p/IMG_1.jpg", "jpeg"))}};
    onlyMedia.audio = {{media<AudioInfo>(source("a/song.mp3", "mp3"))}};
    onlyMedia.contacts.emplace(); /* shown, nothing ticked */
    onlyMedia.calls.emplace();
    SvExportSelection nothing;
    SvExportSelection oneCall;
    oneCall.calls = {{call("A", "1", at(1, 0, 0, 0), 0, 1)}};

    const Case cases[] = {
        {"only media", onlyMedia, {"IMG_1.jpg", "song.mp3"}},
        {"nothing", nothing, {}},
        {"one call", oneCall, {"callHistory.txt"}},
    };
    for (const Case &c : cases) {
        // Each case needs its own empty folder. The current time differs from SetUp's fixed stamp,
        // and a repeated stamp would get a numbered suffix.
        folder = SvMakeExportFolder(parent, QDateTime::currentDateTime());
        SvExportResult result = exportAll(c.selection);
        EXPECT_EQ(entries(folder), c.files) << c.what;
        EXPECT_EQ(result.savedFiles, c.files.size()) << c.what;
        EXPECT_TRUE(result.failed.isEmpty()) << c.what;
        EXPECT_FALSE(result.cancelled);
    }
}

// Local files are copied and device-only items are pulled, each exported under the last component
// of its path.
TEST_F(ExportTest, MediaCopiedAndPulledByteForByte)
{
    phone.files["/sdcard/DCIM/Camera/IMG_2.jpg"] = "existing photo";
    // 3 << 20 is 3 MiB.
    phone.files["/sdcard/Music/tune.ogg"] = QByteArray(3 << 20, 'm'); /* several copy chunks */
    SvExportSelection selection;
    selection.whatsAppAttachments = {{media<SvMediaInfo>(source("wa/IMG-WA0001.jpg", "attachment"))}};
    selection.photos = {{media<PhotoInfo>(source("p/f0001.jpg", "found photo")),
                         media<PhotoInfo>(QString(), "/sdcard/DCIM/Camera/IMG_2.jpg")}};
    selection.videos = {{media<VideoInfo>(source("v/f0002.mp4", QByteArray(3 << 20, 'v')))}};
    selection.audio = {{media<AudioInfo>(QString(), "/sdcard/Music/tune.ogg")}};
    selection.documents = {{media<DocumentInfo>(source("d/f0003.pdf", "%PDF"))}};
    SvExportResult result = exportAll(selection);

    EXPECT_EQ(exported("IMG-WA0001.jpg"), "attachment");
    EXPECT_EQ(exported("f0001.jpg"), "found photo");
    EXPECT_EQ(exported("IMG_2.jpg"), "existing photo");
    EXPECT_EQ(exported("f0002.mp4"), QByteArray(3 << 20, 'v'));
    EXPECT_EQ(exported("tune.ogg"), QByteArray(3 << 20, 'm'));
    EXPECT_EQ(exported("f0003.pdf"), "%PDF");
    EXPECT_EQ(entries(folder).size(), 6);
    EXPECT_EQ(result.savedFiles, 6);
    EXPECT_TRUE(result.failed.isEmpty());
    EXPECT_EQ(result.message(), "Successfully Recovered! You can open the folder to preview your file now!");
    // Only the two items without a local path reach the pull, the photo before the audio.
    EXPECT_EQ(phone.asked, QStringList({"/sdcard/DCIM/Camera/IMG_2.jpg", "/sdcard/Music/tune.ogg"}));
    EXPECT_EQ(readAll(QDir(sources).filePath("p/f0001.jpg")), "found photo") << "the source stays";
}

// Three photos named IMG.jpg get the plain name, " (2)" and " (3)" in selection order. The pulled
// audio named contacts.txt gets " (2)" because the contacts text file took the plain name first.
TEST_F(ExportTest, SameNameKeepsEveryFile)
{
    phone.files["/sdcard/DCIM/IMG.jpg"] = "third";
    phone.files["/sdcard/Download/contacts.txt"] = "a document called contacts.txt";
    SvExportSelection selection;
    selection.contacts = {{contact("Anna", std::nullopt, std::nullopt)}};
    selection.photos = {{media<PhotoInfo>(source("a/IMG.jpg", "first")), media<PhotoInfo>(source("b/IMG.jpg", "second")),
                         media<PhotoInfo>(QString(), "/sdcard/DCIM/IMG.jpg")}};
    selection.audio = {{media<AudioInfo>(QString(), "/sdcard/Download/contacts.txt")}};
    SvExportResult result = exportAll(selection);

    EXPECT_EQ(exported("IMG.jpg"), "first");
    EXPECT_EQ(exported("IMG (2).jpg"), "second");
    EXPECT_EQ(exported("IMG (3).jpg"), "third");
    EXPECT_EQ(lines(exported("contacts.txt")).first(), "Name:");
    EXPECT_EQ(exported("contacts (2).txt"), "a document called contacts.txt");
    EXPECT_EQ(result.savedFiles, 5);
    EXPECT_TRUE(result.failed.isEmpty());
}

// Four bad items: a missing source, a directory used as source, a device path the phone lacks, and
// an item with no path. Each is listed by its local path, else its device path, else "(no file)",
// and none leaves a file behind.
TEST_F(ExportTest, FailedFilesAreCountedAndLeaveNothingBehind)
{
    const QString missing = QDir(sources).filePath("gone/f0009.jpg");
    const QString directory = QDir(sources).filePath("adir.jpg");
    QDir().mkpath(directory);
    SvExportSelection selection;
    selection.photos = {{media<PhotoInfo>(source("p/ok.jpg", "ok")), media<PhotoInfo>(missing),
                         media<PhotoInfo>(directory), media<PhotoInfo>(QString(), "/sdcard/unplugged.jpg"),
                         media<PhotoInfo>(QString())}};
    SvExportResult result = exportAll(selection);

    EXPECT_EQ(result.failed, QStringList({missing, directory, "/sdcard/unplugged.jpg", "(no file)"}));
    EXPECT_EQ(result.savedFiles, 1);
    EXPECT_EQ(entries(folder), QStringList({"ok.jpg"})) << "no empty or partial files";
    EXPECT_EQ(result.message(),
              "4 files could not be saved. You can open the folder to see what was recovered.");

    // A result built by hand checks the singular wording for exactly one failure.
    SvExportResult one;
    one.failed = QStringList{"x"};
    EXPECT_EQ(one.message(), "1 file could not be saved. You can open the folder to see what was recovered.");
}

// Without setPull, a device-only item is a failure and nothing is written.
TEST_F(ExportTest, WithoutAPullExistingFilesFail)
{
    SvExportSelection selection;
    selection.videos = {{media<VideoInfo>(QString(), "/sdcard/Movies/a.mp4")}};
    SvRecoveryExport exporter(selection); /* no pull set */
    SvExportResult result = exporter.run(folder);
    EXPECT_EQ(result.failed, QStringList({"/sdcard/Movies/a.mp4"}));
    EXPECT_TRUE(entries(folder).isEmpty());

    /* The bridge's pull without a device object fails the same way. */
    SvRecoveryExport::PullFunction none = SvRecoveryExport::pullFrom(nullptr);
    // pullFrom(nullptr) yields a function that returns false.
    EXPECT_FALSE(none("/sdcard/Movies/a.mp4", QDir(folder).filePath("a.mp4"), [] { return false; }));
}

// Device paths with "..", control characters, an empty name or a 400-character name must all
// become plain files inside the export folder.
TEST_F(ExportTest, HostilePhoneNamesStayInsideTheFolder)
{
    const QStringList devicePaths = {
        "/sdcard/../../../../tmp/escape.jpg", "..", "/sdcard/..", "", "/", "/sdcard/DCIM/",
        QString::fromUtf8("/sdcard/new\nline\x1b[31m.jpg"), "/sdcard/" + QString(400, QLatin1Char('n')) + ".jpg",
    };
    SvExportSelection selection;
    selection.photos.emplace();
    for (const QString &path : devicePaths) {
        phone.files[path] = path.toUtf8();
        selection.photos->append(media<PhotoInfo>(QString(), path));
    }
    SvExportResult result = exportAll(selection);

    // Only the export folder sits in parent, so no ".." in a device name climbed out of it.
    EXPECT_EQ(entries(parent), QStringList({QFileInfo(folder).fileName()})) << "nothing beside the folder";
    EXPECT_FALSE(QFile::exists("/tmp/escape.jpg"));
    const QStringList written = entries(folder);
    EXPECT_TRUE(written.contains("escape.jpg"));
    EXPECT_TRUE(written.contains("new_line_[31m.jpg"));
    // "..", "/sdcard/..", "/" and "/sdcard/DCIM/" all map to "unnamed", so the later ones get
    // numbered suffixes.
    EXPECT_TRUE(written.contains("unnamed"));
    /* The item without a device path ("") has no source: counted as failed. */
    EXPECT_EQ(result.failed, QStringList({"(no file)"}));
    // Eight paths minus the empty one gives seven saved files.
    EXPECT_EQ(result.savedFiles, devicePaths.size() - 1);
    EXPECT_EQ(written.size(), result.savedFiles);
    for (const QString &name : written)
        EXPECT_TRUE(QFileInfo(QDir(folder).filePath(name)).isFile()) << name.toStdString();
}

// Calls, messages and videos are absent, WhatsApp is empty, one document is missing on the phone,
// and the rest are local copies.
TEST_F(ExportTest, ProgressFollowsTheSteps)
{
    SvExportSelection selection;
    selection.contacts = {{contact("A", std::nullopt, std::nullopt)}};
    /* calls, messages and videos absent; WhatsApp shown but nothing ticked */
    selection.whatsApp.emplace();
    selection.whatsAppAttachments = {{media<SvMediaInfo>(source("w/1.jpg", "1")), media<SvMediaInfo>(source("w/2.jpg", "2"))}};
    selection.photos = {{media<PhotoInfo>(source("p/1.jpg", "1"))}};
    selection.audio = {{media<AudioInfo>(source("a/1.mp3", "1")), media<AudioInfo>(source("a/2.mp3", "2")),
                        media<AudioInfo>(source("a/3.mp3", "3")), media<AudioInfo>(source("a/4.mp3", "4"))}};
    selection.documents = {{media<DocumentInfo>(QString(), "/sdcard/missing.pdf"),
                            media<DocumentInfo>(source("d/2.pdf", "2"))}};
    std::vector<double> progress;
    exportAll(selection, &progress);
    // The text steps end at 3, 5, 8 and 10 even when absent. The media ranges then run attachments
    // 10–20, photos 20–40, videos 40–60, audio 60–80 and documents 80–100. Each item reports start
    // + index × width / count: two attachments give 10 and 15, four audio files give 60, 65, 70
    // and 75. The absent videos report nothing, the failed document still has its 80, and 100
    // closes the run.
    const std::vector<double> expected = {3, 5, 8, 10, 10, 15, 20, 60, 65, 70, 75, 80, 90, 100};
    EXPECT_EQ(progress, expected);
}

TEST_F(ExportTest, CancelDuringPhotosKeepsWhatWasCopied)
{
    SvExportSelection selection;
    selection.contacts = {{contact("A", std::nullopt, std::nullopt)}};
    selection.photos = {{media<PhotoInfo>(source("p/1.jpg", "1")), media<PhotoInfo>(source("p/2.jpg", "2")),
                         media<PhotoInfo>(source("p/3.jpg", "3"))}};
    selection.audio = {{media<AudioInfo>(source("a/1.mp3", "1"))}};
    SvRecoveryExport exporter(selection);
    std::vector<double> progress;
    exporter.setProgressCallback([&](double percent) {
        progress.push_back(percent);
        if (progress.size() == 6) /* after the second photo */
            exporter.cancel();
    });
    SvExportResult result = exporter.run(folder);

    EXPECT_TRUE(result.cancelled);
    // The sixth value is the second photo's step, 20 + 20 / 3, with three photos spread over 20 to
    // 40. Cancelling inside that report still leaves 2.jpg, while 3.jpg and the audio step are
    // skipped.
    EXPECT_EQ(progress, std::vector<double>({3, 5, 8, 10, 20, 20 + 20.0 / 3}));
    EXPECT_EQ(entries(folder), QStringList({"1.jpg", "2.jpg", "contacts.txt"}));
    EXPECT_TRUE(result.failed.isEmpty());
}

TEST_F(ExportTest, CancelledTextWriterKeepsTheRecordsBuilt)
{
    SvExportSelection selection;
    selection.contacts = {{contact("A", std::nullopt, std::nullopt), contact("B", std::nullopt, std::nullopt)}};
    selection.calls = {{call("C", "1", at(1, 0, 0, 0), 0, 1)}};
    SvRecoveryExport exporter(selection);
    std::vector<double> progress;
    exporter.setProgressCallback([&](double percent) { progress.push_back(percent); });
    exporter.cancel(); /* before the first record is done */
    SvExportResult result = exporter.run(folder);

    EXPECT_TRUE(result.cancelled);
    // Only contact A is written: the writer checks the cancel after a record and keeps the file
    // with the records built so far.
    EXPECT_EQ(lines(exported("contacts.txt")), QStringList({"Name:", "   A", "Phone number:", "Email:", "", ""}));
    EXPECT_EQ(entries(folder), QStringList({"contacts.txt"})) << "no later step";
    // Only the contacts step's 3 is reported; later steps do not run.
    EXPECT_EQ(progress, std::vector<double>({3}));
}

TEST_F(ExportTest, CancelStopsAPullAndIsNoFailure)
{
    SvExportSelection selection;
    selection.videos = {{media<VideoInfo>(QString(), "/sdcard/Movies/long.mp4"),
                         media<VideoInfo>(QString(), "/sdcard/Movies/next.mp4")}};
    SvRecoveryExport exporter(selection);
    QStringList asked;
    exporter.setPull([&](const QString &devicePath, const QString &localPath, const std::function<bool()> &stop) {
        asked.append(devicePath);
        writeFile(localPath, "partial");
        exporter.cancel(); /* the user cancels during the transfer */
        // The pull reports failure once stop() sees the cancel. The exporter must count that as a
        // cancel, not a failed file, and must not ask for the next video.
        return !stop();
    });
    SvExportResult result = exporter.run(folder);

    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(asked, QStringList({"/sdcard/Movies/long.mp4"}));
    EXPECT_TRUE(result.failed.isEmpty());
    EXPECT_EQ(result.savedFiles, 0);
    EXPECT_TRUE(entries(folder).isEmpty()) << "the cut file is removed";
}

TEST_F(ExportTest, NoFolderWritesNothing)
{
    SvExportSelection selection;
    selection.calls = {{call("C", "1", at(1, 0, 0, 0), 0, 1)}};
    selection.photos = {{media<PhotoInfo>(source("p/1.jpg", "1"))}};
    const QString cwd = QDir::currentPath();
    // Running from inside the root means a relative write caused by an empty or bad folder would
    // show up in the root's entries below.
    QDir::setCurrent(root.path());
    for (const QString &missing : {QString(), root.filePath("not/made"), source("file", "x")}) {
        SvRecoveryExport exporter(selection);
        SvExportResult result = exporter.run(missing);
        // failed holds exactly the unusable folder path, including the empty one.
        EXPECT_EQ(result.failed, QStringList({missing}));
        EXPECT_EQ(result.savedFiles, 0);
    }
    QDir::setCurrent(cwd);
    // Only the fixture's two folders remain, so no step wrote anywhere.
    EXPECT_EQ(entries(root.path()), QStringList({"chosen", "found"}));
}

TEST_F(ExportTest, UnwritableTextFileIsCounted)
{
    QDir().mkpath(QDir(folder).filePath("contacts.txt")); /* a folder where the file should go */
    SvExportSelection selection;
    selection.contacts = {{contact("A", std::nullopt, std::nullopt)}};
    selection.calls = {{call("C", "1", at(1, 0, 0, 0), 0, 1)}};
    SvExportResult result = exportAll(selection);
    // The text file that can't be written is listed by its file name, and the calls file is still
    // written.
    EXPECT_EQ(result.failed, QStringList({"contacts.txt"}));
    EXPECT_EQ(result.savedFiles, 1);
    EXPECT_FALSE(exported("callHistory.txt").isEmpty()) << "the export goes on";
}

} // namespace
