#ifndef DEVLINK_DEVLINK_H
#define DEVLINK_DEVLINK_H

/* Everything libdevlink exports. */
#include "devlink/export.h"
#include "devlink/memory.h"
#include "devlink/adb.h"
#include "devlink/log.h"
#include "devlink/trace.h"
#include "devlink/netlink.h"
#include "devlink/fileop.h"
#include "devlink/mediaop.h"
#include "devlink/diskscan.h"

#endif
