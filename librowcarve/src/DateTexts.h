// The date and duration texts of carved records.
#ifndef ROWCARVE_DATE_TEXTS_H
#define ROWCARVE_DATE_TEXTS_H

#include "TextArena.h"

#include <cstdint>
#include <ctime>

namespace rowcarve {

// Local time exactly as localtime_r gives it, for carves that convert
// hundreds of thousands of dates: each hour's offset from UTC is asked once,
// and hours in which it changes, or in which the zone's clock is not plain
// UTC plus the offset (leap seconds), are converted by localtime_r itself.
// One clock per carve and thread.
class LocalClock {
public:
    bool toLocal(int64_t seconds, struct tm &local);

private:
    struct Hour {
        int64_t hour = -1;
        long offset = 0;
        bool plain = false;
    };
    Hour hours_[256];
};

// A new zeroed kTimeTextSize block holding the date text (empty when the
// date cannot be converted).
char *newDateText(TextArena &texts, LocalClock &clock, const unsigned char *value, int32_t size);
// A new zeroed kTimeTextSize block holding the duration text.
char *newDurationText(TextArena &texts, int32_t seconds);

}  // namespace rowcarve

#endif
