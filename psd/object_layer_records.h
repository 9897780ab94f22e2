#pragma once

#include "conversion_state.h"
#include "psd_blocks.h"

#include <cstdint>
#include <vector>

namespace tessary {

// The records of the layers, in order: the fixed records ("Background", and the object record
// named by the layer's ID), or a named record where the layer carries a node's name. Both
// writers use it.
class ObjectLayerRecords {
public:
    // Chooses each layer's record for the image in `state`.
    void Prepare(const ConversionState& state);
    // What the named records add to the layer section beyond fixed records.
    std::uint64_t ExtraBytes() const { return extraBytes_; }
    // The record of layer `layer`, its name set; in `blocks` or of its own.
    std::uint8_t* Record(PsdBlocks& blocks, std::int32_t layer);
    std::size_t RecordSize(std::int32_t layer) const;

private:
    std::vector<int> digits_;                       // of the fixed object record's name; 0 for the first layer's fixed record; or -1
    std::vector<std::vector<std::uint8_t>> named_;  // where digits_ is -1
    std::uint64_t extraBytes_ = 0;
};

}  // namespace tessary
