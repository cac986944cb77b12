/*
 * Gives exported symbols default visibility only while building the library.
 */
#ifndef DBSIFT_EXPORT_H
#define DBSIFT_EXPORT_H

#if defined(DBSIFT_BUILDING)
#define DBSIFT_API __attribute__((visibility("default")))
#else
#define DBSIFT_API
#endif

#endif
