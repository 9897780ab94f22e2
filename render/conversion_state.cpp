#include "conversion_state.h"

namespace tessary {

void ConversionState::BeginDecode(bool censusOnly) {
    LowBytesKept = StraightKept = LinearColour = HasObjectZero = false;
    Shares.Clear();
    Straight.Begin(0);
    LayerNames.clear();
    LayerDepths.clear();
    Order = LayerOrder::Id;
    Warnings.clear();
    Extras.HasDepth = Extras.HasMaterials = Extras.AnyCovered = false;
    Census.reset();
    if (censusOnly) Census.emplace();
}

}  // namespace tessary
