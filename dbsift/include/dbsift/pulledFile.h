// Opening a file pulled from the phone for reading. A FIFO would hold a
// plain open() until some writer comes, so the file is opened without
// waiting and refused unless it is a regular file or a block device.
#ifndef DBSIFT_PULLEDFILE_H
#define DBSIFT_PULLEDFILE_H

#include <string>

#include "dbsift/export.h"

namespace dbsift {

// A descriptor for reading path (close-on-exec, reads that wait as usual),
// or -1 with the reason in problem. errno is ENOENT when nothing is there.
DBSIFT_API int openPulledFile(const std::string &path, std::string &problem);

}  // namespace dbsift

#endif
