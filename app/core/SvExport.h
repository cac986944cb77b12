#ifndef SV_EXPORT_H
#define SV_EXPORT_H

/* svcore is built with hidden visibility; only names marked SV_API leave
 * the shared library. */
#if defined(SVCORE_BUILDING)
#define SV_API __attribute__((visibility("default")))
#else
#define SV_API
#endif

#endif
