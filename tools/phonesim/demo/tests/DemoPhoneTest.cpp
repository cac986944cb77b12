// Checks demo phones from the outside, the way the rest of the system meets
// them: databases opened with the sqlite3 program, raw database bytes read
// as the carver reads them, media probed with ffprobe, the storage image
// listed with debugfs.
#include "DemoDatabases.h"
#include "DemoFiles.h"
#include "DemoMedia.h"
#include "DemoProfiles.h"
#include "DemoRecords.h"
#include "DemoStorage.h"
#include "MakeDemo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>

namespace fs = std::filesystem;
using namespace phonesim::demo;

namespace {

std::string makeTempDir(const char* name)
{
    // mkdtemp replaces the trailing XXXXXX in place and creates the folder. The function returns
    // an empty string when that fails.
    std::string pattern = (fs::temp_directory_path() / (std::string(name) + ".XXXXXX")).string();
    char* made = mkdtemp(pattern.data());
    return made ? std::string(made) : std::string();
}

std::string shellQuote(const std::string& text)
{
    // Wraps the text in single quotes and turns each ' into '\'' (close the quote, an escaped
    // quote, reopen). For example, it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

struct CommandResult {
    int status = -1;
    std::string output;
};

// stderr is merged into output by appending 2>&1. status is the exit code, or -1 when popen fails
// or the command did not exit normally.
CommandResult run(const std::string& command)
{
    CommandResult result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, n);
    int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string fileBytes(const std::string& path)
{
    std::string bytes;
    readFile(path, &bytes);
    return bytes;
}

bool contains(const std::string& haystack, const std::string& needle)
{
    return haystack.find(needle) != std::string::npos;
}

// Keeps the permission bits plus setuid, setgid and sticky. A failed stat gives 0, which matches
// none of the expected modes.
unsigned modeOf(const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

// Bytes of the pages on the database's freelist (trunk and leaf pages),
// read from the file header as a carver would.
std::string freelistBytes(const std::string& db)
{
    // Reads a big-endian 32-bit value at a byte offset of the database file.
    auto be32 = [&](std::size_t at) {
        return (static_cast<std::uint32_t>(static_cast<unsigned char>(db[at])) << 24) |
               (static_cast<std::uint32_t>(static_cast<unsigned char>(db[at + 1])) << 16) |
               (static_cast<std::uint32_t>(static_cast<unsigned char>(db[at + 2])) << 8) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(db[at + 3]));
    };
    // Per the SQLite file format, the header is 100 bytes. Bytes 16–17 hold the page size, where 1
    // stands for 65536, and bytes 32–35 hold the first freelist trunk page.
    if (db.size() < 100)
        return {};
    std::size_t pageSize = (static_cast<unsigned char>(db[16]) << 8) | static_cast<unsigned char>(db[17]);
    if (pageSize == 1)
        pageSize = 65536;
    // Page numbers start at 1, so page n lies at (n − 1) × pageSize. Page 0, or one past the end
    // of the file, gives an empty string.
    auto page = [&](std::uint32_t number) {
        std::size_t offset = static_cast<std::size_t>(number - 1) * pageSize;
        return number > 0 && offset + pageSize <= db.size() ? db.substr(offset, pageSize) : std::string();
    };
    std::string bytes;
    std::set<std::uint32_t> seen;
    // A trunk page holds the next trunk at byte 0, a leaf count at byte 4, and leaf page numbers
    // from byte 8. With a 4096-byte page size, trunk 5 starts at 16384 and its count is at 16388.
    // The seen set ends the walk if a trunk number repeats.
    for (std::uint32_t trunk = be32(32); trunk != 0 && seen.insert(trunk).second;) {
        std::string trunkPage = page(trunk);
        if (trunkPage.empty())
            break;
        bytes += trunkPage;
        std::size_t offset = static_cast<std::size_t>(trunk - 1) * pageSize;
        std::uint32_t leaves = be32(offset + 4);
        // The bound keeps the leaf entries read inside the trunk page.
        for (std::uint32_t i = 0; i < leaves && 8 + 4 * i + 4 <= pageSize; ++i)
            bytes += page(be32(offset + 8 + 4 * i));
        trunk = be32(offset);
    }
    return bytes;
}

// Demo phones are made once per profile for the whole program.
class DemoPhones : public ::testing::Environment {
public:
    static const std::string& dirFor(const std::string& profile)
    {
        auto found = dirs().find(profile);
        if (found == dirs().end()) {
            std::string dir = makeTempDir(("demo-" + profile).c_str());
            std::string error;
            std::string phone = dir + "/phone";
            if (!phonesim::makeDemoPhone(phone, profile, &error))
                ADD_FAILURE() << "make-demo " << profile << ": " << error;
            found = dirs().emplace(profile, phone).first;
        }
        // The returned reference stays valid because std::map does not move its elements when
        // others are inserted.
        return found->second;
    }
    void TearDown() override
    {
        for (const auto& entry : dirs())
            removeTree(fs::path(entry.second).parent_path().string());
    }

private:
    static std::map<std::string, std::string>& dirs()
    {
        static std::map<std::string, std::string> all;
        return all;
    }
};

// googletest takes ownership of the environment and calls TearDown after all tests.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new DemoPhones);

// The parameter is a profile name. host maps a path on the phone to its file under the phone's
// root folder.
class DemoPhoneTest : public ::testing::TestWithParam<std::string> {
protected:
    const DemoProfile& profile() const { return *findProfile(GetParam()); }
    std::string dir() const { return DemoPhones::dirFor(GetParam()); }
    std::string host(const std::string& phonePath) const { return dir() + "/root" + phonePath; }

    // The sqlite3 program checkpoints and removes "-wal" when it closes a
    // database, so it works on a copy and the phone stays as made.
    std::string sqlite(const std::string& phonePath, const std::string& sql)
    {
        // The -wal and -shm files are copied along with the database, so queries on the copy also
        // see rows that live only in the WAL.
        std::string scratch = makeTempDir("demo-sql");
        std::string name = fs::path(phonePath).filename().string();
        for (const char* suffix : {"", "-wal", "-shm"})
            if (fs::exists(host(phonePath) + suffix))
                fs::copy_file(host(phonePath) + suffix, scratch + "/" + name + suffix);
        CommandResult result = run("sqlite3 " + shellQuote(scratch + "/" + name) + " " + shellQuote(sql));
        removeTree(scratch);
        EXPECT_EQ(result.status, 0) << phonePath << ": " << sql << "\n" << result.output;
        return result.output;
    }

    struct Database {
        std::string phonePath;
        std::vector<std::string> tables;
    };

    // Lists each database the profile should have and the tables it must contain, following the
    // same profile flags as the writers.
    std::vector<Database> databases() const
    {
        const DemoProfile& p = profile();
        std::vector<Database> list;
        Database contacts{contactsDbPath(), {"android_metadata", "accounts", "contacts", "raw_contacts", "data",
                                             "mimetypes", "phone_lookup", "name_lookup", "deleted_contacts"}};
        if (p.callsInContacts)
            contacts.tables.push_back("calls");
        list.push_back(contacts);
        if (p.callLogDb)
            list.push_back({callLogDbPath(), {"android_metadata", "calls", "voicemail_status"}});
        if (p.samsungLogs)
            list.push_back({samsungLogsDbPath(), {"android_metadata", "logs"}});
        list.push_back({messagesDbPath(p), {"sms", "threads", "canonical_addresses", "pdu", "part", "addr"}});
        Database msgstore{whatsAppMsgstorePath(), {"props"}};
        if (p.whatsApp != WhatsAppSchema::New)
            msgstore.tables.insert(msgstore.tables.end(), {"messages", "chat_list", "group_participants"});
        if (p.whatsApp != WhatsAppSchema::Legacy)
            msgstore.tables.insert(msgstore.tables.end(),
                                   {"message", "chat", "jid", "message_media", "group_participant_user", "jid_map"});
        list.push_back(msgstore);
        list.push_back({whatsAppContactsPath(), {"wa_contacts"}});
        return list;
    }
};

TEST_P(DemoPhoneTest, PhoneConfDescribesARootedAuthorisedPhone)
{
    const std::string conf = fileBytes(dir() + "/phone.conf");
    static const std::map<std::string, std::string> releases = {
        {"samsung-4.4", "4.4.2"}, {"generic-6.0", "6.0.1"}, {"xiaomi-10", "10"}, {"generic-13", "13"}};
    // releases.at throws for a profile not listed here, so a new profile must be added to this
    // map.
    EXPECT_TRUE(contains(conf, "\nprop.ro.build.version.release=" + releases.at(GetParam()) + "\n")) << conf;
    for (const char* key : {"prop.ro.product.manufacturer=", "prop.ro.product.model=", "prop.ro.product.name=",
                            "prop.ro.product.device="})
        EXPECT_TRUE(contains(conf, std::string("\n") + key)) << key;
    for (const char* line : {"\nrooted=1\n", "\nauthorized=1\n", "\ndebugging=1\n", "\nstorage=storage.img\n"})
        EXPECT_TRUE(contains(conf, line)) << line;
    EXPECT_TRUE(fs::is_regular_file(dir() + "/storage.img"));
    EXPECT_EQ(modeOf(host("/data/local/tmp")), 0771u);
    EXPECT_FALSE(fs::exists(dir() + "/.make-demo-work")) << "the work folder is left behind";
}

TEST_P(DemoPhoneTest, EachDatabaseOpensWithSqlite3AndHasItsTables)
{
    for (const Database& db : databases()) {
        SCOPED_TRACE(db.phonePath);
        ASSERT_TRUE(fs::is_regular_file(host(db.phonePath)));
        EXPECT_EQ(modeOf(host(db.phonePath)), 0660u);
        EXPECT_EQ(modeOf(fs::path(host(db.phonePath)).parent_path().string()), 0771u);
        // .tables prints names in columns. Collapsing whitespace and padding with spaces lets "
        // message " match only a whole name, never the start of "messages".
        std::string tables = " " + sqlite(db.phonePath, ".tables") + " ";
        std::regex blanks("\\s+");
        tables = std::regex_replace(tables, blanks, " ");
        for (const std::string& table : db.tables)
            EXPECT_TRUE(contains(tables, " " + table + " ")) << table << " missing from:" << tables;
        EXPECT_EQ(sqlite(db.phonePath, "PRAGMA integrity_check;"), "ok\n");
    }
}

TEST_P(DemoPhoneTest, RecordsFollowAndroidLayouts)
{
    // Mimetype ids the analyses rely on.
    EXPECT_EQ(sqlite(contactsDbPath(), "SELECT _id FROM mimetypes WHERE mimetype IN ('vnd.android.cursor.item/email_v2',"
                                       "'vnd.android.cursor.item/phone_v2','vnd.android.cursor.item/name') ORDER BY _id;"),
              "1\n5\n7\n");
    // A few hundred records through the queries the system runs.
    int contacts = std::atoi(sqlite(contactsDbPath(), "SELECT count(*) FROM data d JOIN mimetypes m ON m._id = "
                                                      "d.mimetype_id WHERE m.mimetype LIKE '%/phone_v2';").c_str());
    EXPECT_GE(contacts, 100);
    int sms = std::atoi(sqlite(messagesDbPath(profile()), "SELECT count(*) FROM sms;").c_str());
    EXPECT_GE(sms, 200);
    const std::string callsDb = profile().callLogDb ? callLogDbPath() : contactsDbPath();
    EXPECT_GE(std::atoi(sqlite(callsDb, "SELECT count(*) FROM calls;").c_str()), 150);
    if (profile().samsungLogs) {
        EXPECT_GE(std::atoi(sqlite(samsungLogsDbPath(), "SELECT count(*) FROM logs WHERE logtype = 100;").c_str()), 150);
    }
    // In the new schema, the join counts only messages whose chat and jid rows exist. In the
    // legacy schema, the creation marker row is left out.
    const char* whatsAppCount = profile().whatsApp == WhatsAppSchema::New
                                    ? "SELECT count(*) FROM message JOIN chat ON chat._id = message.chat_row_id JOIN "
                                      "jid ON jid._id = chat.jid_row_id;"
                                    : "SELECT count(*) FROM messages WHERE key_remote_jid <> '-1';";
    EXPECT_GE(std::atoi(sqlite(whatsAppMsgstorePath(), whatsAppCount).c_str()), 200);
    // Column order of data: hash_id only from 6.0.
    std::string dataColumns = sqlite(contactsDbPath(), "SELECT group_concat(name, ',') FROM pragma_table_info('data');");
    // Requires hash_id between raw_contact_id and is_read_only for every layout except KitKat, and
    // its absence there.
    EXPECT_EQ(contains(dataColumns, "raw_contact_id,hash_id,is_read_only"), profile().contacts != ContactsLayout::KitKat)
        << dataColumns;
    EXPECT_EQ(sqlite(contactsDbPath(), "PRAGMA user_version;"), std::to_string(profile().contactsUserVersion) + "\n");
}

struct DeletedRecord {
    std::string phonePath;
    std::string text;
    // The query for a deleted record must return 0 rows.
    std::string countSql;  // must give 0: SQL no longer returns it
};

// For each deleted marker, its text must still be in the main database file, must be absent from
// the -wal file, and must no longer be returned by SQL.
TEST_P(DemoPhoneTest, DeletedRowsKeepTheirBytesOutsideTheWal)
{
    const DemoProfile& p = profile();
    std::vector<DeletedRecord> deleted = {
        {contactsDbPath(), markers::kDeletedContactName,
         std::string("SELECT count(*) FROM data WHERE data1 = '") + markers::kDeletedContactName + "';"},
        {messagesDbPath(p), markers::kDeletedSmsText,
         std::string("SELECT count(*) FROM sms WHERE body = '") + markers::kDeletedSmsText + "';"},
        {p.callLogDb ? callLogDbPath() : contactsDbPath(), markers::kDeletedCallNumber,
         std::string("SELECT count(*) FROM calls WHERE number = '") + markers::kDeletedCallNumber + "';"},
        {whatsAppMsgstorePath(), markers::kDeletedWhatsAppText,
         p.whatsApp == WhatsAppSchema::New
             ? std::string("SELECT count(*) FROM message WHERE text_data = '") + markers::kDeletedWhatsAppText + "';"
             : std::string("SELECT count(*) FROM messages WHERE data = '") + markers::kDeletedWhatsAppText + "';"},
    };
    if (p.samsungLogs)
        deleted.push_back({samsungLogsDbPath(), markers::kDeletedCallNumber,
                           std::string("SELECT count(*) FROM logs WHERE number = '") + markers::kDeletedCallNumber + "';"});
    for (const DeletedRecord& record : deleted) {
        SCOPED_TRACE(record.phonePath + ": " + record.text);
        EXPECT_TRUE(contains(fileBytes(host(record.phonePath)), record.text)) << "bytes of the deleted row are gone";
        EXPECT_FALSE(contains(fileBytes(host(record.phonePath) + "-wal"), record.text));
        EXPECT_EQ(sqlite(record.phonePath, record.countSql), "0\n");
    }
}

TEST_P(DemoPhoneTest, WholeDeletedRowsLieOnFreelistPages)
{
    // Rebuilds the records from the profile to learn which names, numbers and chat texts were
    // deleted. The WhatsApp deleted marker is left out, so that check rests on other deleted
    // messages reaching free pages.
    const DemoRecords records = makeRecords(profile());
    std::vector<std::string> deletedNames, deletedNumbers;
    for (const Person& person : records.people)
        if (person.fate == Fate::Deleted) {
            deletedNames.push_back(person.displayName());
            deletedNumbers.push_back(person.number);
        }
    std::vector<std::string> deletedChatTexts;
    for (const ChatMessage& message : records.chatMessages)
        if (message.fate == Fate::Deleted && message.text != markers::kDeletedWhatsAppText)
            deletedChatTexts.push_back(message.text);
    auto anyIn = [](const std::string& bytes, const std::vector<std::string>& texts) {
        for (const std::string& text : texts)
            if (contains(bytes, text))
                return true;
        return false;
    };
    const std::string contactsFree = freelistBytes(fileBytes(host(contactsDbPath())));
    EXPECT_FALSE(contactsFree.empty());
    EXPECT_TRUE(anyIn(contactsFree, deletedNames)) << "no deleted contact on a free page";
    const std::string smsFree = freelistBytes(fileBytes(host(messagesDbPath(profile()))));
    EXPECT_TRUE(anyIn(smsFree, deletedNumbers)) << "no deleted conversation on a free page";
    const std::string whatsAppFree = freelistBytes(fileBytes(host(whatsAppMsgstorePath())));
    EXPECT_TRUE(anyIn(whatsAppFree, deletedChatTexts)) << "no deleted chat on a free page";
    // And SQL no longer returns them.
    EXPECT_EQ(sqlite(contactsDbPath(), "SELECT count(*) FROM raw_contacts WHERE display_name = '" +
                                           deletedNames.back() + "';"),
              "0\n");
}

// The WhatsApp WAL-only marker is checked for every profile, and the system databases only when
// the profile uses WAL. In every case, a WAL-only record must be in -wal, absent from the main
// file, and returned exactly once by a query on a copy that includes the WAL. Profiles without
// system WAL must have no -wal file for contacts or SMS.
TEST_P(DemoPhoneTest, NewestRecordsLiveOnlyInTheWal)
{
    const DemoProfile& p = profile();
    struct WalRecord {
        std::string phonePath;
        std::string text;
        std::string countSql;
    };
    std::vector<WalRecord> tail = {
        {whatsAppMsgstorePath(), markers::kWalOnlyWhatsAppText,
         p.whatsApp == WhatsAppSchema::New
             ? std::string("SELECT count(*) FROM message WHERE text_data = '") + markers::kWalOnlyWhatsAppText + "';"
             : std::string("SELECT count(*) FROM messages WHERE data = '") + markers::kWalOnlyWhatsAppText + "';"},
    };
    if (p.systemWal) {
        tail.push_back({messagesDbPath(p), markers::kWalOnlySmsText,
                        std::string("SELECT count(*) FROM sms WHERE body = '") + markers::kWalOnlySmsText + "';"});
        tail.push_back({callLogDbPath(), markers::kWalOnlyCallNumber,
                        std::string("SELECT count(*) FROM calls WHERE number = '") + markers::kWalOnlyCallNumber + "';"});
        tail.push_back({contactsDbPath(), markers::kWalOnlyContactName,
                        std::string("SELECT count(*) FROM raw_contacts WHERE display_name = '") +
                            markers::kWalOnlyContactName + "';"});
    } else {
        EXPECT_FALSE(fs::exists(host(contactsDbPath()) + "-wal"));
        EXPECT_FALSE(fs::exists(host(messagesDbPath(p)) + "-wal"));
    }
    for (const WalRecord& record : tail) {
        SCOPED_TRACE(record.phonePath);
        ASSERT_TRUE(fs::exists(host(record.phonePath) + "-wal"));
        EXPECT_TRUE(contains(fileBytes(host(record.phonePath) + "-wal"), record.text));
        EXPECT_FALSE(contains(fileBytes(host(record.phonePath)), record.text));
        EXPECT_EQ(sqlite(record.phonePath, record.countSql), "1\n");
    }
}

TEST_P(DemoPhoneTest, MediaAreRealEncodedFiles)
{
    // Only one of the two WhatsApp media folders may exist, depending on whether the profile uses
    // scoped storage.
    const std::string whatsApp = profile().scopedWhatsAppMedia ? "/sdcard/Android/media/com.whatsapp/WhatsApp/Media"
                                                               : "/sdcard/WhatsApp/Media";
    const std::string otherWhatsApp = profile().scopedWhatsAppMedia ? "/sdcard/WhatsApp/Media"
                                                                    : "/sdcard/Android/media/com.whatsapp/WhatsApp/Media";
    EXPECT_FALSE(fs::exists(host(otherWhatsApp)));
    // (folder and below, extension, codec of the first stream)
    const std::vector<std::tuple<std::string, std::string, std::string>> expected = {
        {"/sdcard/DCIM/Camera", ".jpg", "mjpeg"},
        {"/sdcard/DCIM/Camera", ".mp4", "h264"},
        {"/sdcard/DCIM/.thumbnails", ".jpg", "mjpeg"},
        {"/sdcard/Pictures/Screenshots", ".png", "png"},
        {"/sdcard/Music/The Demo Band", ".mp3", "mp3"},
        {"/sdcard/Music", ".ogg", "vorbis"},
        {"/sdcard/Music", ".flac", "flac"},
        {"/sdcard/Movies", ".mp4", "h264"},
        {"/sdcard/Ringtones", ".ogg", "vorbis"},
        {whatsApp + "/WhatsApp Images", ".jpg", "mjpeg"},
        {whatsApp + "/WhatsApp Video", ".mp4", "h264"},
        {whatsApp + "/WhatsApp Audio", ".mp3", "mp3"},
    };
    // The first file of each kind is decoded by ffprobe; the others, made
    // by the same encoder, are checked by their leading bytes (a process per
    // file took minutes on a loaded machine).
    const std::map<std::string, std::string> signatures = {
        {".jpg", std::string("\xff\xd8\xff", 3)}, {".png", "\x89PNG"}, {".ogg", "OggS"}, {".flac", "fLaC"}};
    // For each folder and extension, ffprobe must decode the first file it finds with the listed
    // codec. The rest are checked by leading bytes: mp4 needs "ftyp" at bytes 4–7, and mp3 needs
    // either an ID3 tag or a frame sync (first byte 0xff, top three bits of the second set). Every
    // folder needs at least one match.
    for (const auto& [folder, extension, codec] : expected) {
        SCOPED_TRACE(folder + " " + extension);
        int found = 0;
        for (const auto& entry : fs::recursive_directory_iterator(host(folder))) {
            if (!entry.is_regular_file() || entry.path().extension() != extension)
                continue;
            if (++found == 1) {
                CommandResult probe = run("ffprobe -v error -select_streams 0 -show_entries stream=codec_name -of csv=p=0 " +
                                          shellQuote(entry.path().string()));
                EXPECT_EQ(probe.status, 0) << probe.output;
                EXPECT_EQ(probe.output, codec + "\n") << entry.path();
                continue;
            }
            const std::string head = fileBytes(entry.path().string()).substr(0, 12);
            if (extension == ".mp4")
                EXPECT_EQ(head.substr(4, 4), "ftyp") << entry.path();
            else if (extension == ".mp3")
                EXPECT_TRUE(head.rfind("ID3", 0) == 0 || (head.size() > 1 && uint8_t(head[0]) == 0xff &&
                                                          (uint8_t(head[1]) & 0xe0) == 0xe0))
                    << entry.path();
            else
                EXPECT_EQ(head.rfind(signatures.at(extension), 0), 0u) << entry.path();
        }
        EXPECT_GT(found, 0);
    }
    // The offset after "startxref\n" (10 characters) is parsed as a decimal number and must land
    // on the "xref" table.
    for (const std::string& pdfPath : {host("/sdcard/Download/Boarding pass.pdf"),
                                       host(whatsApp + "/WhatsApp Documents/Boarding pass.pdf")}) {
        std::string pdf = fileBytes(pdfPath);
        ASSERT_EQ(pdf.rfind("%PDF-1.4\n", 0), 0u) << pdfPath;
        std::size_t startxref = pdf.rfind("startxref\n");
        ASSERT_NE(startxref, std::string::npos);
        std::size_t xref = std::strtoul(pdf.c_str() + startxref + 10, nullptr, 10);
        EXPECT_EQ(pdf.compare(xref, 4, "xref"), 0) << "startxref points elsewhere";
    }
}

// Every media_name row in msgstore.db must name some file under the profile's WhatsApp media
// folder, matched by file name only. At least five such rows must exist.
TEST_P(DemoPhoneTest, WhatsAppAttachmentsPointAtFilesOnThePhone)
{
    std::string sql = profile().whatsApp == WhatsAppSchema::New
                          ? "SELECT media_name FROM message_media;"
                          : "SELECT media_name FROM messages WHERE media_wa_type <> '0' AND media_name IS NOT NULL;";
    std::string names = sqlite(whatsAppMsgstorePath(), sql);
    const std::string media = profile().scopedWhatsAppMedia ? "/sdcard/Android/media/com.whatsapp/WhatsApp/Media"
                                                            : "/sdcard/WhatsApp/Media";
    std::set<std::string> onPhone;
    for (const auto& entry : fs::recursive_directory_iterator(host(media)))
        onPhone.insert(entry.path().filename().string());
    std::size_t start = 0;
    int count = 0;
    for (std::size_t end; (end = names.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string name = names.substr(start, end - start);
        EXPECT_TRUE(onPhone.count(name)) << name;
        ++count;
    }
    EXPECT_GE(count, 5);
}

// debugfs "ls -d" shows a deleted entry as <inode> (length) name, which the regex matches; dots in
// the name are escaped for the regex. A deleted path must fail stat, and every live path must
// resolve. The deleted files' contents must still appear in the raw image bytes.
TEST_P(DemoPhoneTest, StorageImageHoldsDeletedAndLiveFiles)
{
    const std::string image = dir() + "/storage.img";
    const std::string bytes = fileBytes(image);
    // Deleted: the name is still in its folder as a deleted entry, the path
    // no longer resolves, and the bytes are still in the free blocks.
    for (const std::string& path : storageDeletedFiles()) {
        SCOPED_TRACE(path);
        std::string folder = path.substr(0, path.rfind('/'));
        std::string name = path.substr(path.rfind('/') + 1);
        CommandResult listing = run("debugfs -R " + shellQuote("ls -d \"" + folder + "\"") + " " + shellQuote(image));
        EXPECT_TRUE(std::regex_search(listing.output, std::regex("<[0-9]+> +\\([0-9]+\\) +" +
                                                                 std::regex_replace(name, std::regex("[.]"), "\\.")))) << listing.output;
        CommandResult stat = run("debugfs -R " + shellQuote("stat \"" + path + "\"") + " " + shellQuote(image));
        EXPECT_TRUE(contains(stat.output, "File not found")) << stat.output;
    }
    for (const std::string& path : storageLiveFiles()) {
        CommandResult stat = run("debugfs -R " + shellQuote("stat \"" + path + "\"") + " " + shellQuote(image));
        EXPECT_FALSE(contains(stat.output, "File not found")) << path;
    }
    EXPECT_TRUE(contains(bytes, kDeletedPdfText)) << "deleted PDF's bytes are gone";
    EXPECT_TRUE(contains(bytes, "Evening Rain")) << "deleted MP3's tag is gone";
    EXPECT_TRUE(contains(bytes, "fLaC")) << "deleted FLAC is gone";
}

// Test names may hold only letters, digits and underscores, so "-" and "." become "_": for
// example, "samsung-4.4" becomes "samsung_4_4".
INSTANTIATE_TEST_SUITE_P(Profiles, DemoPhoneTest,
                         ::testing::Values("samsung-4.4", "generic-6.0", "xiaomi-10", "generic-13"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '-' || c == '.')
                                     c = '_';
                             return name;
                         });

// An unknown profile is refused: the error names it, lists a known profile, and the folder is not
// created. A folder that already holds a file is refused and left as it was. An empty path with a
// null error pointer returns false.
TEST(MakeDemoPhone, RefusesUnknownProfilesAndNonEmptyFolders)
{
    std::string dir = makeTempDir("demo-errors");
    std::string error;
    EXPECT_FALSE(phonesim::makeDemoPhone(dir + "/a", "nokia-3310", &error));
    EXPECT_TRUE(contains(error, "nokia-3310") && contains(error, "xiaomi-10")) << error;
    EXPECT_FALSE(fs::exists(dir + "/a"));

    // Something already in the folder is never written over.
    ASSERT_TRUE(fs::create_directory(dir + "/b"));
    ASSERT_TRUE(writeFile(dir + "/b/keep.txt", "mine", 0644, &error)) << error;
    EXPECT_FALSE(phonesim::makeDemoPhone(dir + "/b", "generic-13", &error));
    EXPECT_TRUE(contains(error, "not an empty folder")) << error;
    EXPECT_EQ(fileBytes(dir + "/b/keep.txt"), "mine");
    EXPECT_FALSE(fs::exists(dir + "/b/root"));

    EXPECT_FALSE(phonesim::makeDemoPhone("", "generic-13", nullptr));
    removeTree(dir);
}

// An empty profile name selects the default, and an existing empty folder such as the one mkdtemp
// made is accepted as the target.
TEST(MakeDemoPhone, DefaultProfileIsXiaomi10)
{
    EXPECT_STREQ(defaultProfileName(), "xiaomi-10");
    std::string dir = makeTempDir("demo-default");
    std::string error;
    ASSERT_TRUE(phonesim::makeDemoPhone(dir, "", &error)) << error;  // an empty folder is fine
    EXPECT_TRUE(contains(fileBytes(dir + "/phone.conf"), "\nprop.ro.product.manufacturer=Xiaomi\n"));
    removeTree(dir);
}

}  // namespace
