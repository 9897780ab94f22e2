#pragma once

#include "conversion_link.h"
#include "conversion_state.h"
#include "input_bytes.h"

#include <cstdint>

namespace tessary {

// The layer a save is writing: its object ID, and whether it is the opaque background that the
// option makes of object 0's layer.
struct LayerSelection {
    std::uint16_t Id = 0;
    bool Forced = false;
    // Where its last row's runs and straight pixels were found in their row: a layer's rows are
    // built one after another, and the next row's are most often at the same places.
    struct RowsFound {
        std::size_t Run = 0, Straight = 0;
    };
    mutable RowsFound Found;
};

// One conversion: the input file, the decoded picture, the layer builder. It reports to its
// driver only through Link.
class Converter {
public:
    explicit Converter(ConversionLink& link) : Link(link) {}

    // Layer builder. BuildLayer chooses the layer of `id`, reading the option once; its rows then
    // come one channel at a time: 0 transparency, 1 red, 2 green, 3 blue.
    LayerSelection BuildLayer(std::uint16_t id) const;
    // The option makes object 0's layer opaque, at the bottom: its colour is what the layers
    // above leave of the picture, so the stack is the picture over black and hiding every object
    // layer still shows a complete picture. With the stored colour kept premultiplied it is the
    // stored colour, opaque. Only an RLA render has an object 0.
    bool BackgroundForced() const { return Link.ForceBackground() && State.HasObjectZero && State.IdPresent[0]; }
    // A row that holds no pixel of the layer: every channel is 0 across it.
    bool LayerRowIsEmpty(const LayerSelection& layer, std::int32_t row) const;
    // Where the layer's pixels lie: its object's box (grown by the edge pixels it shares), or the
    // canvas for the forced background. Outside it every channel is 0.
    ObjectBox LayerBox(const LayerSelection& layer) const;
    void BuildLayerRow(const LayerSelection& layer, std::int32_t row, int channel, std::uint8_t* out) const {
        BuildLayerRow(layer, row, channel, out, 0, State.Width());
    }
    // Only columns `left` to `right` - 1 of the row, into out[0] onwards: a cropped layer costs
    // its box, not the canvas.
    void BuildLayerRow(const LayerSelection& layer, std::int32_t row, int channel, std::uint8_t* out, std::int32_t left,
                       std::int32_t right) const;
    // The same in 16 bits, two big-endian bytes a pixel, from the kept low bytes.
    void BuildLayerRow16(const LayerSelection& layer, std::int32_t row, int channel, std::uint8_t* out, std::int32_t left,
                         std::int32_t right) const;

    // BuildLayerRow with `sampleBytes` bytes a value: 1, or 2 for BuildLayerRow16.
    void BuildLayerRowOf(int sampleBytes, const LayerSelection& layer, std::int32_t row, int channel, std::uint8_t* out,
                         std::int32_t left, std::int32_t right) const {
        if (sampleBytes == 2)
            BuildLayerRow16(layer, row, channel, out, left, right);
        else
            BuildLayerRow(layer, row, channel, out, left, right);
    }

    // The forced background's colour channel 1 to 3 across columns `left` to `right` - 1.
    void ForcedBackgroundRow(std::int32_t row, int channel, std::uint8_t* out, std::int32_t left, std::int32_t right) const;
    void ForcedBackgroundRow16(std::int32_t row, int channel, std::uint8_t* out, std::int32_t left, std::int32_t right) const;

    // The merged image, the picture as a flat image shows it: channels 0 to 2 (red, green, blue)
    // are the layers' composite over white, channel 3 is the matte, its transparency. With the
    // forced background it is the opaque picture.
    void MergedRow(std::int32_t row, int channel, std::uint8_t* out) const;
    void MergedRow16(std::int32_t row, int channel, std::uint8_t* out) const;
    bool MergedIsOpaque() const;

    // The document's depth channel, when the file has Z: black near, white far and where nothing
    // is covered; 16 bits as two big-endian bytes a pixel.
    bool HasDepthChannel() const { return State.Extras.HasDepth; }
    void DepthRow(std::int32_t row, std::uint8_t* out) const;
    void DepthRow16(std::int32_t row, std::uint8_t* out) const;
    // A row of the merged image's channel 0 to 3 (MergedRow) or 4 (the depth channel) with
    // `sampleBytes` bytes a value.
    void MergedImageRow(int sampleBytes, std::int32_t row, int channel, std::uint8_t* out) const {
        if (channel == 4)
            sampleBytes == 2 ? DepthRow16(row, out) : DepthRow(row, out);
        else
            sampleBytes == 2 ? MergedRow16(row, channel, out) : MergedRow(row, channel, out);
    }

    InputBytes FileBuffer;  // the whole input file, during a load only
    ConversionState State;
    ConversionLink& Link;
};

// Widens extras.Nearest and extras.Farthest to the covered depths among `count` values; starts
// from extras.AnyCovered false.
void WidenDepthRange(ExtraChannels& extras, const float* depth, std::size_t count);

}  // namespace tessary
