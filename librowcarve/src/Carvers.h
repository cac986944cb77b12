// The three carves with their options; the exported entry points of
// rowcarve.h are these with the default options.
#ifndef ROWCARVE_CARVERS_H
#define ROWCARVE_CARVERS_H

#include "CarveOptions.h"
#include "rowcarve/rowcarve.h"

namespace rowcarve {

int searchContacts(const CarveOptions &options, double version, AndroidROM rom, const char *path,
                   ContactInfo **records, int *count);
int searchCallHistory(const CarveOptions &options, double version, AndroidROM rom, const char *path,
                      CallHistoryInfo **records, int *count);
int searchSms(const CarveOptions &options, double version, AndroidROM rom, const char *path, SmsInfo **records,
              int *count);

}  // namespace rowcarve

#endif
