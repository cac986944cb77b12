#ifndef TESTDISK_KEYEDRECORDS_H
#define TESTDISK_KEYEDRECORDS_H

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace testdisk {

// The records of one signature found in the carve area so far, each filed
// under a key its walker derives from it (a ZIP end record: the start of
// the archive it describes). The walks of one format share it, so the area
// is searched once per scan however many candidates search it, and a walk
// finds the records meant for it at once however many others there are.
struct KeyedRecords {
    static constexpr size_t kMaxRecords = size_t{1} << 18;

    uint64_t searchedFrom = 0;  // [searchedFrom, searchedTo) of the area is filed
    uint64_t searchedTo = 0;
    size_t count = 0;
    size_t countAfterPrune = 0;
    std::unordered_map<uint64_t, std::vector<uint64_t>> byKey;  // area offsets, ascending

    void restart(uint64_t at) {
        byKey.clear();
        count = countAfterPrune = 0;
        searchedFrom = searchedTo = at;
    }
    void add(uint64_t key, uint64_t offset) {
        byKey[key].push_back(offset);
        ++count;
    }
    // Keys below `start` name archives no later walk can begin.
    void forgetKeysBelow(uint64_t start) {
        for (auto it = byKey.begin(); it != byKey.end();) {
            if (it->first < start) {
                count -= it->second.size();
                it = byKey.erase(it);
            } else {
                ++it;
            }
        }
        countAfterPrune = count;
    }
};

}  // namespace testdisk

#endif
