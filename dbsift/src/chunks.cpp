/*
 * Bounds-checked getters over ContactChunk's addressInfo and MessageChunk's contexts: each reads
 * the entry at index and gives nullopt, or -1 for the integer getters, when index is past the end,
 * so callers may probe indices without checking sizes.
 */
#include "dbsift/chunks.h"

namespace dbsift {

Chunk::~Chunk() = default;

std::optional<std::string> ContactChunk::address(size_t index) const {
    if (index >= addressInfo.size()) return std::nullopt;
    return addressInfo[index].address;
}

int ContactChunk::addressType(size_t index) const {
    return index < addressInfo.size() ? addressInfo[index].type : -1;
}

std::optional<std::string> ContactChunk::label(size_t index) const {
    return index < addressInfo.size() ? addressInfo[index].label : std::nullopt;
}

std::optional<Date> MessageChunk::datetime(size_t index) const {
    return index < contexts.size() ? contexts[index].datetime : std::nullopt;
}

int MessageChunk::msgDirectionType(size_t index) const {
    // -1 stands both for an index past the end and for a context whose directionType is unset;
    // msgContextType below does the same.
    return index < contexts.size() ? contexts[index].directionType.value_or(-1) : -1;
}

int MessageChunk::msgContextType(size_t index) const {
    return index < contexts.size() ? contexts[index].contextType.value_or(-1) : -1;
}

std::optional<std::string> MessageChunk::msgContext(size_t index) const {
    return index < contexts.size() ? contexts[index].context : std::nullopt;
}

}  // namespace dbsift
