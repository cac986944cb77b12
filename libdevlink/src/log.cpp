// libdevlink's leveled diagnostic log: silent until someone opens a file.

#include "devlink/log.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <string>

namespace {
// Shared by every log function; while it is null, log_redirect drops all messages.
FILE *log_handle = nullptr;
uint32_t log_levels = DEVLINK_LOG_DEFAULT_LEVELS;
// Sticky failure flag: it is set to 1 by any failed write, flush or close and is never cleared, so
// log_flush and log_close also report earlier failures.
int f_status = 0;
}  // namespace

FILE *log_open(const char *path, int mode, int *error) {
    if (path == nullptr) {
        if (error != nullptr) *error = EINVAL;
        return nullptr;
    }
    errno = 0;
    // Mode 1 truncates the file; any other mode appends to it.
    log_handle = std::fopen(path, mode == 1 ? "w" : "a");
    if (error != nullptr) *error = log_handle != nullptr ? 0 : errno;
    return log_handle;
}

FILE *log_open_default(const char *name, int mode, int *error) {
    if (name == nullptr) {
        if (error != nullptr) *error = EINVAL;
        return nullptr;
    }
    const char *home = std::getenv("HOME");
    // Without HOME, the name is opened relative to the working directory.
    if (home == nullptr) return log_open(name, mode, error);
    std::string path = std::string(home) + "/" + name;
    return log_open(path.c_str(), mode, error);
}

// The previous mask is returned so that a caller can restore it.
uint32_t log_set_levels(uint32_t mask) {
    uint32_t previous = log_levels;
    log_levels = mask;
    return previous;
}

int log_redirect(uint32_t level, const char *format, ...) {
    // A message passes only when its level shares a bit with the mask. For example, level 0x4
    // passes with mask 0x6 and is dropped with mask 0x3.
    if ((level & log_levels) == 0 || log_handle == nullptr || format == nullptr) return 0;
    va_list args;
    va_start(args, format);
    int written = std::vfprintf(log_handle, format, args);
    va_end(args);
    if (written < 0) {
        f_status = 1;
        return 0;
    }
    return written;
}

int log_flush(void) {
    if (log_handle != nullptr && std::fflush(log_handle) != 0) f_status = 1;
    return f_status;
}

int log_close(void) {
    if (log_handle != nullptr) {
        if (std::fclose(log_handle) != 0) f_status = 1;
        log_handle = nullptr;
    }
    return f_status;
}
