// The candidate offsets worth decoding: those that can reach an anchor.
#ifndef ROWCARVE_ANCHOR_WINDOW_H
#define ROWCARVE_ANCHOR_WINDOW_H

#include "FileImage.h"
#include "SerialTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rowcarve {

// Every candidate a carver accepts has an anchor in its header: the last
// byte of the date column's serial type 5, or the contacts' three one-byte
// boolean types. Offsets that cannot reach an anchor are skipped without
// decoding, which changes no result and spares nearly all of the file's
// offsets:
// - the anchor of column k lies between k and limit - (columns - k) bytes
//   after the candidate (each later column takes at least one byte);
// - the columns right after an anchor start at a known place, so an anchor
//   whose next few types break their rules can anchor no row;
// - a serial type ends at the first byte without the high bit, so the
//   offsets from which exactly k types end where the anchored column starts
//   can be walked back from the anchor, and only those are candidates.
class AnchorWindow {
public:
    enum class Kind { DateType, ThreeBooleans };
    AnchorWindow(const FileImage &file, Kind kind, int column, const ColumnLayout &layout)
        : file_(file), layout_(layout), kind_(kind), column_(column), nearest_(column),
          farthest_(layout.headerLimit - (layout.columns - column)) {}

    // The first candidate from c on, in file order, or the file length when
    // none is left (every offset when the file's options say so). c must
    // not decrease from call to call.
    int64_t nextCandidate(int64_t c);


private:
    int64_t find(int64_t from) const;
    int64_t findCandidateAnchor(int64_t from) const;
    bool followingColumnsFit(int64_t anchor) const;
    void addCandidatesOf(int64_t anchor);

    const FileImage &file_;
    const ColumnLayout &layout_;
    Kind kind_;
    int column_;
    int64_t nearest_, farthest_;
    // Where the search for the next anchor goes on; -1 before the first call.
    int64_t frontier_ = -1;
    // Candidates of the anchors found so far, ascending, from pendingHead_ on.
    std::vector<int64_t> pending_;
    size_t pendingHead_ = 0;
};

}  // namespace rowcarve

#endif
