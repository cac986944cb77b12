// One JSON object per chunk, for the sift tool.
#ifndef DBSIFT_CHUNKJSON_H
#define DBSIFT_CHUNKJSON_H

#include <string>

#include "dbsift/analysis.h"

namespace dbsift {

// Quoted JSON string; bytes that are not valid UTF-8 become U+FFFD.
std::string jsonString(const std::string &text);
// {"type":..., "isDeleted":..., fields...} for a chunk of the analysis type.
std::string chunkJson(int analysisType, const Chunk &chunk);

}  // namespace dbsift

#endif
