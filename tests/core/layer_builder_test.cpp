#include "fixture_files.h"
#include "recording_link.h"

#include <gtest/gtest.h>

namespace tessary {

void PrintTo(const LayerPixel& p, std::ostream* out) {
    *out << "(" << int(p.Alpha) << "," << int(p.Red) << "," << int(p.Green) << "," << int(p.Blue) << ")";
}

namespace {

using testing::Decode;
using testing::RecordingLink;

// Three pixels: object 0 half covered, object 4 uncovered, object 4 fully covered.
class LayerBuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        RlaImage image{3, 1, {{1, 2, 3, 128, 99, 0}, {4, 5, 6, 0, 99, 4}, {7, 8, 9, 255, 99, 4}}};
        Decode(converter, EncodeRla(image));
    }
    std::vector<LayerPixel> Layer() {
        return {converter.State.LayerPixels[0], converter.State.LayerPixels[1], converter.State.LayerPixels[2]};
    }
    std::vector<LayerPixel> BuildLayerOf(int id) {
        converter.State.CurrentId = id;
        converter.BuildLayer();
        return Layer();
    }

    RecordingLink link;
    Converter converter{link};
};

TEST_F(LayerBuilderTest, LayerHoldsItsObjectsColourUnderItsMatte) {
    EXPECT_EQ(BuildLayerOf(4), (std::vector<LayerPixel>{{0, 0, 0, 0}, {0, 4, 5, 6}, {255, 7, 8, 9}}));
    EXPECT_EQ(BuildLayerOf(0), (std::vector<LayerPixel>{{128, 1, 2, 3}, {0, 0, 0, 0}, {0, 0, 0, 0}}));
}

TEST_F(LayerBuilderTest, ForcedBackgroundIsTheWholePictureOpaqueOnLayerZeroOnly) {
    link.Checked = true;
    EXPECT_EQ(BuildLayerOf(0), (std::vector<LayerPixel>{{255, 1, 2, 3}, {255, 4, 5, 6}, {255, 7, 8, 9}}));
    EXPECT_EQ(BuildLayerOf(4), (std::vector<LayerPixel>{{0, 0, 0, 0}, {0, 4, 5, 6}, {255, 7, 8, 9}}));
}

TEST_F(LayerBuilderTest, MergedImageIsTheMatteInEveryChannelWhateverTheOption) {
    for (const bool checked : {false, true}) {
        link.Checked = checked;
        converter.BuildMerged();
        EXPECT_EQ(Layer(), (std::vector<LayerPixel>{{128, 128, 128, 128}, {0, 0, 0, 0}, {255, 255, 255, 255}}));
    }
}

TEST(LayerBuilder, ForcedBackgroundLeavesImagesWithoutObjectZeroAlone) {
    RecordingLink link;
    link.Checked = true;
    Converter converter(link);
    Decode(converter, EncodeRla(RlaImage{2, 1, {{1, 2, 3, 50, 0, 3}, {4, 5, 6, 60, 0, 8}}}));
    converter.State.CurrentId = 3;
    converter.BuildLayer();
    EXPECT_EQ(converter.State.LayerPixels[0], (LayerPixel{50, 1, 2, 3}));
    EXPECT_EQ(converter.State.LayerPixels[1], (LayerPixel{0, 0, 0, 0}));
}

}  // namespace
}  // namespace tessary
