#ifndef DEVLINK_MEMORY_H
#define DEVLINK_MEMORY_H

#include <stddef.h>
#include "devlink/export.h"

DEVLINK_EXTERN_C_BEGIN

/* Memory handed to a caller (device lists, package lists, media chains and
 * their texts) comes from DevlinkMalloc and goes back through DevlinkFree. */
DEVLINK_API void *DevlinkMalloc(size_t size);
DEVLINK_API void DevlinkFree(void *block);

DEVLINK_EXTERN_C_END

#endif
