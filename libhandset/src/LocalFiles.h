#ifndef HANDSET_LOCALFILES_H
#define HANDSET_LOCALFILES_H

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace handset {

/* A file written under a unique temporary name beside its final path and
 * moved onto that path only once complete. Until then the final path keeps
 * what it held (an earlier good copy stays whole), and a write that is
 * given up leaves nothing behind: the temporary is removed. */
class PendingFile {
public:
    explicit PendingFile(std::string finalPath);
    ~PendingFile(); /* removes the temporary unless committed */

    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;

    /* Creates the temporary (never an existing file); false when the
     * folder cannot take it. */
    bool Open();
    bool Write(const char *data, size_t size);
    /* Flushes the file to disk and renames it onto the final path; false
     * (the temporary removed) when any step failed. */
    bool Commit();
    const std::string &TemporaryPath() const { return temporaryPath_; }

private:
    void Discard();

    std::string finalPath_;
    std::string temporaryPath_;
    int fd_ = -1;
    off_t written_ = 0;
};

/* Reserves a name for a new file in `folder` (ending in '/'): `name`, or when
 * that is taken the first free NumberedName. The file is created empty and
 * exclusively, so no other writer can take the same name. Returns its path,
 * or "" when no file could be created there. */
std::string ReserveFreshName(const std::string &folder, const std::string &name);

/* Whether `folder` exists and holds at least one entry. */
bool HoldsAnything(const std::string &folder);

} // namespace handset

#endif
