#ifndef DEVLINK_DEVLINK_H
#define DEVLINK_DEVLINK_H

/* Everything libdevlink exports. */
#include "devlink/export.h"
#include "devlink/memory.h"
#if __has_include("devlink/adb.h")
#include "devlink/adb.h"
#endif
#if __has_include("devlink/log.h")
#include "devlink/log.h"
#endif
#if __has_include("devlink/netlink.h")
#include "devlink/netlink.h"
#endif
#if __has_include("devlink/fileop.h")
#include "devlink/fileop.h"
#endif
#if __has_include("devlink/mediaop.h")
#include "devlink/mediaop.h"
#endif
#if __has_include("devlink/diskscan.h")
#include "devlink/diskscan.h"
#endif

#endif
