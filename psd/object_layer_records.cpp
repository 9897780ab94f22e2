#include "object_layer_records.h"

#include "layer_names.h"

#include <string>

namespace tessary {

void ObjectLayerRecords::Prepare(const ConversionState& state) {
    const std::vector<std::string> names = LayerNames(state);
    digits_.assign(names.size(), -1);
    named_.assign(names.size(), {});
    extraBytes_ = 0;
    for (std::size_t layer = 0; layer < names.size(); ++layer) {
        // The first block's record is "Background"; the object record takes the ID's digits.
        if (layer == 0 ? names[0] == "Background" : names[layer] != "Background" && IsPlainLayerName(names[layer])) {
            digits_[layer] = layer == 0 ? 0 : std::stoi(names[layer].substr(6));
            continue;
        }
        named_[layer] = NamedLayerRecord(names[layer]);
        extraBytes_ += named_[layer].size() - psd::kLayerRecordSize;
    }
}

std::uint8_t* ObjectLayerRecords::Record(PsdBlocks& blocks, std::int32_t layer) {
    const auto index = static_cast<std::size_t>(layer);
    if (digits_[index] < 0) return named_[index].data();
    if (index == 0) return &blocks.PsdFirstLayerBlock[psd::kFirstLayerRecord];
    blocks.SetLayerNameDigits(digits_[index]);
    return blocks.PsdObjectLayerBlock.data();
}

std::size_t ObjectLayerRecords::RecordSize(std::int32_t layer) const {
    const auto index = static_cast<std::size_t>(layer);
    return digits_[index] < 0 ? named_[index].size() : psd::kLayerRecordSize;
}

}  // namespace tessary
