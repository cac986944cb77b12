#ifndef HANDSET_DEVICEPATHS_H
#define HANDSET_DEVICEPATHS_H

#include <cstddef>
#include <string>

namespace handset {

/* The agent application on the phone. */
extern const char kAgentPackage[];
extern const char kAgentComponent[];
extern const char kAgentPackageFile[];

/* Where each database may live, in lookup order (older layouts first, the
 * places of newer Android after them). */
extern const char *const kSmsDatabasePaths[];
extern const size_t kSmsDatabasePathCount;
extern const char *const kContactDatabasePaths[];
extern const size_t kContactDatabasePathCount;
extern const char *const kCallLogDatabasePaths[];
extern const size_t kCallLogDatabasePathCount;

/* The WhatsApp media folder: the classic place, then the one of Android 11+. */
extern const char kWhatsAppMediaFolder[];
extern const char kWhatsAppScopedMediaFolder[];

/* The folder the scanner restores found files into, and the root-shell
 * script that starts the scanner beside it after removing what an earlier
 * run left there. */
std::string RestoreFolder();
std::string ScannerStartScript();

/* Root-shell script that opens the database folders to everyone, so the
 * agent can read them: one "chmod -R 777 FOLDER\r\n" line per folder, each
 * line after the first indented by four tabs and a blank. */
std::string PermissionScript();

} // namespace handset

#endif
