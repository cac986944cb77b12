// Writers of the demo phone's databases, one per database kind. Each writes
// Android's own table layout for the profile, the live records, deletes the
// records marked deleted (their bytes stay in free space) and, on a phone
// whose databases run in WAL mode, leaves the newest records in "-wal".
#pragma once

#include "DemoProfiles.h"
#include "DemoRecords.h"

#include "androiddb/Database.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace phonesim::demo {

// A WhatsApp attachment placed under the phone's WhatsApp media folder.
struct WhatsAppMedia {
    std::string phonePath;  // "/sdcard/WhatsApp/Media/WhatsApp Images/IMG-20210612-WA0001.jpg"
    std::string mimeType;
    int waType = 1;         // 1 image, 2 audio, 3 video, 9 document
    std::int64_t size = 0;
    int durationSec = 0;
};

struct DemoContext {
    std::string root;  // host folder of the phone's "/"
    const DemoProfile& profile;
    const DemoRecords& records;
    std::vector<WhatsAppMedia> whatsAppMedia;
};

// Phone paths of the databases a profile has.
std::string contactsDbPath();
std::string callLogDbPath();
std::string samsungLogsDbPath();
std::string messagesDbPath(const DemoProfile& profile);
std::string whatsAppMsgstorePath();
std::string whatsAppContactsPath();

bool writeContactsDb(const DemoContext& context, std::string* error);
bool writeCallLogDb(const DemoContext& context, std::string* error);
bool writeSamsungLogsDb(const DemoContext& context, std::string* error);
bool writeMessagesDb(const DemoContext& context, std::string* error);
bool writeWhatsAppDbs(const DemoContext& context, std::string* error);

// Shared by the writers.
namespace detail {
constexpr unsigned kDbFileMode = 0660;
constexpr unsigned kDataDirMode = 0771;
// Creates the folder of phone path `dbPhonePath` (and /data parents) with
// Android's modes and returns the host path of the database file.
bool prepareDbFolder(const DemoContext& context, const std::string& dbPhonePath, std::string* hostPath,
                     std::string* error);
// Creates the database at the phone path (replacing an older one) with
// Android's page size, `userVersion` and android_metadata, lets `write`
// fill it and closes it, keeping its "-wal" when `keepWal`, with
// Android's file mode. False with `error` set when anything failed.
bool writeDb(const DemoContext& context, const std::string& dbPhonePath, int userVersion, bool keepWal,
             const std::function<void(androiddb::Database&)>& write, std::string* error);
void deleteRows(androiddb::Database& db, const std::string& table, const std::string& key,
                const std::vector<std::int64_t>& ids);
// Calls table of contacts2.db (4.x-6.x) and calllog.db (7+).
void createCallsTable(androiddb::Database& db, const DemoProfile& profile);
void fillCalls(androiddb::Database& db, const DemoContext& context, bool walTail);
}  // namespace detail

}  // namespace phonesim::demo
