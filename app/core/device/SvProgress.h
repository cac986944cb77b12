#ifndef SV_PROGRESS_H
#define SV_PROGRESS_H

/* Receives the progress of a transfer (pull, media add). A non-zero answer
 * asks the transfer to stop. */

#include <cstdint>

#include "SvExport.h"

class SV_API SvProgressTarget {
public:
    virtual ~SvProgressTarget() = default;
    virtual int progressCall(int64_t done, int64_t total) = 0;
};

/* The device core's progress callbacks, forwarding to an SvProgressTarget
 * passed as context; without a target they answer 0 (go on). */
int pullFileProgressCall(int64_t done, int64_t total, void *target);
int addMediaProgressCall(int64_t done, int64_t total, void *target);

#endif
