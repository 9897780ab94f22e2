#include "fixture_files.h"
#include "recording_link.h"

#include <gtest/gtest.h>

#include <array>

namespace tessary {
namespace {

using testing::Decode;
using testing::RecordingLink;

using Pixel = std::array<int, 4>;  // transparency, red, green, blue

// Top row: object 0 half covered, object 4 uncovered, object 4 fully covered.
// Bottom row: object 4 only.
class LayerBuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        RlaImage image{3, 2, {{1, 2, 3, 128, 99, 0}, {4, 5, 6, 0, 99, 4}, {7, 8, 9, 255, 99, 4},
                              {1, 1, 1, 1, 1, 4}, {2, 2, 2, 2, 2, 4}, {3, 3, 3, 3, 3, 4}}};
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

    RecordingLink link;
    Converter converter{link};
    LayerSelection layer;
};

TEST_F(LayerBuilderTest, LayerHoldsItsObjectsColourUnderItsMatte) {
    EXPECT_EQ(TopRowOf(4), (std::vector<Pixel>{{0, 0, 0, 0}, {0, 4, 5, 6}, {255, 7, 8, 9}}));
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

TEST_F(LayerBuilderTest, MergedImageIsTheMatte) {
    const std::uint8_t* top = converter.MergedRow(0);
    EXPECT_EQ((std::vector<int>{top[0], top[1], top[2]}), (std::vector<int>{128, 0, 255}));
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
