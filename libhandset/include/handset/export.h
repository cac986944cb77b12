#ifndef HANDSET_EXPORT_H
#define HANDSET_EXPORT_H

/* libhandset is built with hidden visibility; only names marked HANDSET_API
 * leave the shared library. Functions are exported as C (undecorated). */
#if defined(HANDSET_BUILDING)
#define HANDSET_API __attribute__((visibility("default")))
#else
#define HANDSET_API
#endif

#endif
