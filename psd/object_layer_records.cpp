#include "object_layer_records.h"

#include "layer_names.h"

#include <algorithm>
#include <string>

namespace tessary {

void ObjectLayerRecords::Prepare(const ConversionState& state, const MaterialGrouping* grouping) {
    const std::vector<std::string>& names = state.LayerNames;
    layer_.clear();
    digits_.clear();
    named_.clear();
    recordBytes_ = 0;
    if (!grouping) {
        for (std::int32_t layer = 0; layer < state.LayerCount(); ++layer) AddLayer(layer, names);
        return;
    }
    for (const std::int32_t layer : grouping->Ungrouped) AddLayer(layer, names);
    for (const MaterialGroup& group : grouping->Groups) {
        AddGroupRecord(GroupRecord(GroupRecordKind::Divider));
        for (const std::int32_t layer : group.Layers) AddLayer(layer, names);
        AddGroupRecord(GroupRecord(GroupRecordKind::Folder, "Material " + std::to_string(group.Material)));
    }
}

void ObjectLayerRecords::AddLayer(std::int32_t layer, const std::vector<std::string>& names) {
    const std::string& name = names[static_cast<std::size_t>(layer)];
    layer_.push_back(layer);
    // The first block's record is "Background"; the object record takes the ID's digits.
    const bool first = layer_.size() == 1;
    if (first ? name == "Background" : name != "Background" && IsPlainLayerName(name)) {
        digits_.push_back(first ? 0 : std::stoi(name.substr(6)));
        named_.emplace_back();
        recordBytes_ += psd::kLayerRecordSize;
        return;
    }
    digits_.push_back(-1);
    named_.push_back(NamedLayerRecord(name));
    recordBytes_ += named_.back().size();
}

void ObjectLayerRecords::AddGroupRecord(std::vector<std::uint8_t> record) {
    layer_.push_back(-1);
    digits_.push_back(-1);
    recordBytes_ += record.size();
    named_.push_back(std::move(record));
}

std::int32_t ObjectLayerRecords::TargetRecord() const {
    const bool groups = std::find(layer_.begin(), layer_.end(), -1) != layer_.end();
    if (!groups && Count() >= 2) return 1;
    const auto topmost = std::find_if(layer_.rbegin(), layer_.rend(), [](std::int32_t layer) { return layer >= 0; });
    return static_cast<std::int32_t>(layer_.rend() - topmost) - 1;
}

std::uint8_t* ObjectLayerRecords::Record(PsdBlocks& blocks, std::int32_t record) {
    const auto index = static_cast<std::size_t>(record);
    if (digits_[index] < 0) return named_[index].data();
    if (index == 0) return &blocks.PsdFirstLayerBlock[psd::kFirstLayerRecord];
    blocks.SetLayerNameDigits(digits_[index]);
    return blocks.PsdObjectLayerBlock.data();
}

std::size_t ObjectLayerRecords::RecordSize(std::int32_t record) const {
    const auto index = static_cast<std::size_t>(record);
    return digits_[index] < 0 ? named_[index].size() : psd::kLayerRecordSize;
}

}  // namespace tessary
