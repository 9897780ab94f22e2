#pragma once

#include "conversion_state.h"
#include "material_groups.h"
#include "psd_blocks.h"

#include <cstdint>
#include <vector>

namespace tessary {

// The layer records, bottom to top: one per layer in ascending order; with a grouping, the
// layers outside groups, then each group's divider, layers and folder. A layer's record is a
// fixed one ("Background", or the object record named by the layer's ID) or a named record where
// the layer carries a node's name. Both writers use it.
class ObjectLayerRecords {
public:
    void Prepare(const ConversionState& state, const MaterialGrouping* grouping = nullptr);
    std::int32_t Count() const { return static_cast<std::int32_t>(layer_.size()); }
    // The layer (an index into ObjectIdList) whose pixels record `record` carries, or -1 for a
    // group's record.
    std::int32_t LayerOf(std::int32_t record) const { return layer_[static_cast<std::size_t>(record)]; }
    // The record that the document targets: the topmost object layer's, where the file has
    // groups (whose hidden dividers must not be the target) or one layer; otherwise the layer's
    // above the lowest, as it always was.
    std::int32_t TargetRecord() const;
    // The sizes of all records together.
    std::uint64_t RecordBytes() const { return recordBytes_; }
    // Record `record`, its name set; in `blocks` or of its own.
    std::uint8_t* Record(PsdBlocks& blocks, std::int32_t record);
    std::size_t RecordSize(std::int32_t record) const;

private:
    void AddLayer(std::int32_t layer, const std::vector<std::string>& names);
    void AddGroupRecord(std::vector<std::uint8_t> record);

    std::vector<std::int32_t> layer_;
    std::vector<int> digits_;  // of the fixed object record's name; 0 for the fixed "Background" record; or -1
    std::vector<std::vector<std::uint8_t>> named_;  // where digits_ is -1
    std::uint64_t recordBytes_ = 0;
};

}  // namespace tessary
