#ifndef SV_MEDIAINFO_H
#define SV_MEDIAINFO_H

/* One item of a phone's media listing. */

#include <QString>

#include <cstdint>

struct MediaInfo {
    int type = 0; /* the listing's media type code */
    QString thumbPath;
    uint64_t duration = 0; /* seconds */
    QString path;
    uint64_t size = 0;
    QString name;
};

#endif
