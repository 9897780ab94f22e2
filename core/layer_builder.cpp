#include "converter.h"

namespace tessary {

void Converter::BuildLayer() {
    ConversionState& s = State;
    const SourcePixel* source = s.SourcePixels.Data();
    LayerPixel* layer = s.LayerPixels.Data();
    const std::size_t count = s.PixelCount();
    const auto id = static_cast<std::uint8_t>(s.CurrentId);
    for (std::size_t p = 0; p < count; ++p) {
        const SourcePixel& px = source[p];
        layer[p] = px.ObjectId == id ? LayerPixel{px.Matte, px.Red, px.Green, px.Blue} : LayerPixel{0, 0, 0, 0};
    }
    // The forced background is the whole picture, opaque, on the layer of object 0.
    if (Link.CheckBox1Checked() && s.CurrentId == 0) {
        for (std::size_t p = 0; p < count; ++p) {
            const SourcePixel& px = source[p];
            layer[p] = LayerPixel{255, px.Red, px.Green, px.Blue};
        }
    }
}

void Converter::BuildMerged() {
    ConversionState& s = State;
    const SourcePixel* source = s.SourcePixels.Data();
    LayerPixel* layer = s.LayerPixels.Data();
    const std::size_t count = s.PixelCount();
    for (std::size_t p = 0; p < count; ++p) {
        const std::uint8_t matte = source[p].Matte;
        layer[p] = LayerPixel{matte, matte, matte, matte};
    }
}

}  // namespace tessary
