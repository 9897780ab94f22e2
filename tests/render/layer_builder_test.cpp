#include "fixture_files.h"
#include "recording_link.h"

#include <gtest/gtest.h>

#include <array>

namespace tessary {
namespace {

using testing::Decode;
using testing::RecordingLink;

using Pixel = std::array<int, 4>;

RlaOptions KeptPremultiplied() {
    RlaOptions options;
    options.Unpremultiply = false;
    return options;
}  // transparency, red, green, blue

// Top row: object 0 half covered, object 4 uncovered, object 4 fully covered.
// Bottom row: object 4 only.
class LayerBuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Decode(converter, EncodeRla(image));
    }
    // The top row of the layer of `id`, or of the merged image when `id` is negative.
    std::vector<Pixel> TopRowOf(int id) {
        layer = converter.BuildLayer(static_cast<std::uint16_t>(id));
        std::vector<Pixel> pixels(3);
        for (int channel = 0; channel < 4; ++channel) {
            std::uint8_t row[3];
            converter.BuildLayerRow(layer, 0, channel, row);
            for (int x = 0; x < 3; ++x) pixels[x][channel] = row[x];
        }
        return pixels;
    }

    // The merged image's top row, channels red, green, blue, then transparency.
    std::vector<Pixel> MergedTopRow() {
        std::vector<Pixel> pixels(3);
        for (int channel = 0; channel < 4; ++channel) {
            std::uint8_t row[3];
            converter.MergedRow(0, channel, row);
            for (int x = 0; x < 3; ++x) pixels[x][channel] = row[x];
        }
        return pixels;
    }

    const RlaImage image{3, 2, {{1, 2, 3, 128, 99, 0}, {4, 5, 6, 0, 99, 4}, {7, 8, 9, 255, 99, 4},
                                {1, 1, 1, 1, 1, 4}, {2, 2, 2, 2, 2, 4}, {3, 3, 3, 3, 3, 4}}};
    RecordingLink link;
    Converter converter{link};
    LayerSelection layer;
};

// The stored colour is premultiplied: 1, 2, 3 under a matte of 128 are 2, 4, 6 straight
// (257 x 65535 / (128 x 257), rounded, is 512: high byte 2).
TEST_F(LayerBuilderTest, LayerHoldsItsObjectsStraightColourUnderItsMatte) {
    EXPECT_EQ(TopRowOf(4), (std::vector<Pixel>{{0, 0, 0, 0}, {0, 4, 5, 6}, {255, 7, 8, 9}}));
    EXPECT_EQ(TopRowOf(0), (std::vector<Pixel>{{128, 2, 4, 6}, {0, 0, 0, 0}, {0, 0, 0, 0}}));
}

TEST_F(LayerBuilderTest, PremultipliedLayersKeepTheStoredColour) {
    Decode(converter, EncodeRla(image), KeptPremultiplied());
    EXPECT_EQ(TopRowOf(0), (std::vector<Pixel>{{128, 1, 2, 3}, {0, 0, 0, 0}, {0, 0, 0, 0}}));
}

TEST_F(LayerBuilderTest, ForcedBackgroundIsTheWholePictureOpaqueOnLayerZeroOnly) {
    link.Checked = true;
    EXPECT_EQ(TopRowOf(0), (std::vector<Pixel>{{255, 1, 2, 3}, {255, 4, 5, 6}, {255, 7, 8, 9}}));
    EXPECT_FALSE(converter.LayerRowIsEmpty(layer, 1));
    EXPECT_EQ(TopRowOf(4), (std::vector<Pixel>{{0, 0, 0, 0}, {0, 4, 5, 6}, {255, 7, 8, 9}}));
}

TEST_F(LayerBuilderTest, RowsWithoutThePixelsOfTheLayerAreEmpty) {
    TopRowOf(0);
    EXPECT_FALSE(converter.LayerRowIsEmpty(layer, 0));
    EXPECT_TRUE(converter.LayerRowIsEmpty(layer, 1));
    TopRowOf(4);
    EXPECT_FALSE(converter.LayerRowIsEmpty(layer, 0));
    EXPECT_FALSE(converter.LayerRowIsEmpty(layer, 1));
}

// Over white: premultiplied colour plus white by 1 - matte, whichever colour the layers hold.
TEST_F(LayerBuilderTest, MergedImageIsThePictureOverWhiteWithTheMatteAsTransparency) {
    const std::vector<Pixel> picture{{128, 129, 130, 128}, {255, 255, 255, 0}, {7, 8, 9, 255}};
    EXPECT_EQ(MergedTopRow(), picture);
    Decode(converter, EncodeRla(image), KeptPremultiplied());
    // Layers of stored colour composite to stored x matte + white x (1 - matte).
    EXPECT_EQ(MergedTopRow(), (std::vector<Pixel>{{128, 128, 129, 128}, {255, 255, 255, 0}, {7, 8, 9, 255}}));
    link.Checked = true;
    EXPECT_EQ(MergedTopRow(), (std::vector<Pixel>{{1, 2, 3, 255}, {4, 5, 6, 255}, {7, 8, 9, 255}}));
}

TEST(LayerBuilder, ForcedBackgroundLeavesImagesWithoutObjectZeroAlone) {
    RecordingLink link;
    link.Checked = true;
    Converter converter(link);
    Decode(converter, EncodeRla(RlaImage{2, 1, {{1, 2, 3, 50, 0, 3}, {4, 5, 6, 60, 0, 8}}}));
    const LayerSelection layer = converter.BuildLayer(3);
    std::uint8_t alpha[2];
    converter.BuildLayerRow(layer, 0, 0, alpha);
    EXPECT_EQ(alpha[0], 50);
    EXPECT_EQ(alpha[1], 0);
}

}  // namespace
}  // namespace tessary
