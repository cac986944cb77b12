#ifndef HANDSET_HANDSET_H
#define HANDSET_HANDSET_H

/* Everything libhandset exports. */
#include "handset/export.h"
#include "handset/AnDevice.h"
#include "handset/AnRecover.h"
#include "handset/AndListener.h"
#include "handset/trace.h"
#ifdef __cplusplus
#include "handset/ScreenKeeper.h"
#endif

#endif
