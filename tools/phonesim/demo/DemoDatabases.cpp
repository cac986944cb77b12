/*
 * Maps each database kind to its fixed phone path and holds the steps every writer shares. Those
 * steps are: create the folders under the host root, open a fresh database with Android's
 * settings, let a writer callback fill it, close it and set the file modes. writeDb calls
 * prepareDbFolder itself, so writers only hand it a phone path and a callback. deleteRows removes
 * rows one statement at a time, in descending id order.
 */
#include "DemoDatabases.h"

#include "DemoFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <exception>

namespace phonesim::demo {

std::string contactsDbPath()
{
    return "/data/data/com.android.providers.contacts/databases/contacts2.db";
}
std::string callLogDbPath()
{
    return "/data/data/com.android.providers.contacts/databases/calllog.db";
}
std::string samsungLogsDbPath()
{
    return "/data/data/com.sec.android.provider.logsprovider/databases/logs.db";
}
// profile.smsInUserDe is the only input, and it selects the user_de or the data variant of the
// same provider path.
std::string messagesDbPath(const DemoProfile& profile)
{
    // Android 7+ keeps the telephony provider in device-protected storage.
    return profile.smsInUserDe ? "/data/user_de/0/com.android.providers.telephony/databases/mmssms.db"
                               : "/data/data/com.android.providers.telephony/databases/mmssms.db";
}
std::string whatsAppMsgstorePath()
{
    return "/data/data/com.whatsapp/databases/msgstore.db";
}
std::string whatsAppContactsPath()
{
    return "/data/data/com.whatsapp/databases/wa.db";
}

namespace detail {

// Cuts the file name off, then calls makeDirs once for each prefix of the phone folder under the
// root: root/data, then root/data/data, and so on. makeDirs always chmods its target, so each of
// these folders ends at kDataDirMode even when it already existed.
bool prepareDbFolder(const DemoContext& context, const std::string& dbPhonePath, std::string* hostPath,
                     std::string* error)
{
    std::string folder = dbPhonePath.substr(0, dbPhonePath.rfind('/'));
    // Folders of /data get Android's 0771 from /data downwards.
    std::string partial = context.root;
    std::size_t pos = 1;
    while (pos <= folder.size()) {
        std::size_t next = folder.find('/', pos);
        if (next == std::string::npos)
            next = folder.size();
        partial = joinPath(context.root, folder.substr(1, next - 1));
        if (!makeDirs(partial, kDataDirMode, error))
            return false;
        pos = next + 1;
    }
    *hostPath = joinPath(context.root, dbPhonePath.substr(1));
    return true;
}

bool writeDb(const DemoContext& context, const std::string& dbPhonePath, int userVersion, bool keepWal,
             const std::function<void(androiddb::Database&)>& write, std::string* error)
{
    std::string path;
    if (!prepareDbFolder(context, dbPhonePath, &path, error))
        return false;
    // Anything thrown while opening, filling or closing comes back as false with the exception's
    // text in error, which is written without a null check, so callers must pass one.
    try {
        androiddb::Settings settings;
        settings.pageSize = 4096;
        settings.replaceExisting = true;
        settings.userVersion = userVersion;
        settings.androidMetadata = true;
        androiddb::Database db(path, settings);
        write(db);
        db.close(keepWal);
    } catch (const std::exception& failure) {
        *error = failure.what();
        return false;
    }
    // Only the files present after close get kDbFileMode, so a database closed without "-wal" or
    // "-shm" is not an error.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::string file = path + suffix;
        struct stat st {};
        if (stat(file.c_str(), &st) == 0 && chmod(file.c_str(), kDbFileMode) != 0) {
            *error = "cannot set the mode of " + file;
            return false;
        }
    }
    return true;
}

void deleteRows(androiddb::Database& db, const std::string& table, const std::string& key,
                const std::vector<std::int64_t>& ids)
{
    // One row at a time, newest first, as a provider deletes a thread:
    // the emptied pages at the end of the table fall onto the freelist
    // with the deleted rows' bytes still on them.
    std::vector<std::int64_t> sorted = ids;
    // Sorting through reverse iterators gives descending order, so ids 3, 9, 5 are deleted as 9,
    // 5, 3; an empty list deletes nothing.
    std::sort(sorted.rbegin(), sorted.rend());
    for (std::int64_t id : sorted)
        db.exec("DELETE FROM " + table + " WHERE " + key + "=" + std::to_string(id));
}

}  // namespace detail

}  // namespace phonesim::demo
