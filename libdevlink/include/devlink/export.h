/*
 * Defines the visibility attribute for libdevlink's exported functions and the C-linkage wrappers
 * used around public declarations.
 */
#ifndef DEVLINK_EXPORT_H
#define DEVLINK_EXPORT_H

#if defined(DEVLINK_BUILDING)
#define DEVLINK_API __attribute__((visibility("default")))
#else
#define DEVLINK_API
#endif

#ifdef __cplusplus
#define DEVLINK_EXTERN_C_BEGIN extern "C" {
#define DEVLINK_EXTERN_C_END }
#else
#define DEVLINK_EXTERN_C_BEGIN
#define DEVLINK_EXTERN_C_END
#endif

#endif
