#ifndef AGENT_MEDIADURATION_H
#define AGENT_MEDIADURATION_H

#include <cstdint>
#include <string>

namespace agent {

// Duration in whole seconds of a media file when it is cheaply known:
// MP4-family files (.mp4 .m4v .3gp .3g2 .mov .m4a .3ga) from the movie
// header box ("moov"/"mvhd"), WAV from its data size and byte rate.
// 0 when unknown or unreadable. `fd` is the file open for reading; `name`
// (its name or path) tells the kind by its extension.
int64_t mediaDurationSeconds(int fd, const std::string &name);

// The same for bytes already in memory (used by the file reader and tests).
int64_t mp4DurationSeconds(const unsigned char *bytes, size_t length);

} // namespace agent

#endif
