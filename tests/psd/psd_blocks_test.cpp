#include "psd_blocks.h"

#include <gtest/gtest.h>

#include <string>

namespace tessary {
namespace {

std::uint32_t U32At(const std::uint8_t* at) {
    return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) | at[3];
}
std::uint32_t U16At(const std::uint8_t* at) { return (std::uint32_t{at[0]} << 8) | at[1]; }
std::string TextAt(const std::uint8_t* at, std::size_t length) { return std::string(reinterpret_cast<const char*>(at), length); }

struct SizeCase {
    std::int32_t width, height;
    std::uint32_t rowLength;
    std::uint64_t channelLength;
};

class SizesTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SizesTest, RowAndChannelLengths) {
    EXPECT_EQ(EncodedRowLength(GetParam().width), GetParam().rowLength);
    EXPECT_EQ(ChannelDataLength(GetParam().width, GetParam().height), GetParam().channelLength);
}

INSTANTIATE_TEST_SUITE_P(Widths, SizesTest,
                         ::testing::Values(SizeCase{1, 1, 2, 6}, SizeCase{64, 1, 65, 69}, SizeCase{100, 2, 102, 210},
                                           SizeCase{128, 1, 130, 134}, SizeCase{2017, 1, 2049, 2053},
                                           SizeCase{30000, 30000, 30469, 2ULL + 60000 + 30469ULL * 30000}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

struct PatchCase {
    std::int32_t width, height, layers;
    std::uint32_t resourceSection, layerMaskSection;
};

class PatchTest : public ::testing::TestWithParam<PatchCase> {};

TEST_P(PatchTest, LengthFieldsAddUp) {
    const PatchCase& c = GetParam();
    PsdBlocks blocks;
    blocks.PatchBlocks(c.width, c.height, c.layers);
    const std::uint8_t* header = blocks.PsdHeaderBlock.data();
    const std::uint8_t* first = blocks.PsdFirstLayerBlock.data();
    EXPECT_EQ(U32At(header + 14), static_cast<std::uint32_t>(c.height));
    EXPECT_EQ(U32At(header + 18), static_cast<std::uint32_t>(c.width));
    EXPECT_EQ(U32At(header + 30), c.resourceSection);
    EXPECT_EQ(U32At(header + 116), 2U * c.layers);
    EXPECT_EQ(U32At(first + 18), c.layerMaskSection);
    EXPECT_EQ(U32At(first + 22), c.layerMaskSection - 4);
    EXPECT_EQ(U16At(first + 26), static_cast<std::uint32_t>(c.layers));
    const auto u = static_cast<std::uint32_t>(ChannelDataLength(c.width, c.height));
    for (const std::uint8_t* record : {first + 28, static_cast<const std::uint8_t*>(blocks.PsdObjectLayerBlock.data())}) {
        EXPECT_EQ(U32At(record + 8), static_cast<std::uint32_t>(c.height));
        EXPECT_EQ(U32At(record + 12), static_cast<std::uint32_t>(c.width));
        for (const std::size_t field : {20, 26, 32, 38}) EXPECT_EQ(U32At(record + field), u);
    }
}

INSTANTIATE_TEST_SUITE_P(Images, PatchTest,
                         ::testing::Values(PatchCase{100, 2, 1, 106, 964}, PatchCase{64, 1, 3, 110, 1188},
                                           PatchCase{1, 1, 256, 616, (4 * 6 + 118) * 256 + 6}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) + "With" +
                                    std::to_string(info.param.layers) + "Layers";
                         });

TEST(PsdBlocks, FixedContentOfTheBlocks) {
    const PsdBlocks blocks;
    const std::uint8_t* header = blocks.PsdHeaderBlock.data();
    EXPECT_EQ(TextAt(header, 4), "8BPS");
    EXPECT_EQ(U16At(header + 12), 4U);   // merged channels
    EXPECT_EQ(U16At(header + 24), 3U);   // RGB
    EXPECT_EQ(TextAt(header + 58, 8), "19990909");
    EXPECT_EQ(U16At(header + 106), 1U);  // target layer
    EXPECT_EQ(U16At(header + 112), 0x0402U);
    const std::uint8_t* first = blocks.PsdFirstLayerBlock.data();
    EXPECT_EQ(TextAt(first + 12, 6), "\005alpha");
    EXPECT_EQ(TextAt(first + 28 + 42, 8), "8BIMnorm");
    EXPECT_EQ(TextAt(first + 28 + 106, 12), std::string("\012Background\0", 12));
    EXPECT_EQ(TextAt(blocks.PsdObjectLayerBlock.data() + 106, 12), std::string("\012Object0000\0", 12));
    for (int range = 0; range < 10; ++range) EXPECT_EQ(U32At(first + 28 + 66 + 4 * range), 0x0000FFFFU);
}

// The record keeps its size: a fifth digit takes the name's padding byte.
TEST(PsdBlocks, ObjectLayerNamesCarryAtLeastFourDigits) {
    PsdBlocks blocks;
    const std::pair<int, std::string> table[] = {
        {9, std::string("\012Object0009\0", 12)},   {255, std::string("\012Object0255\0", 12)},
        {1000, std::string("\012Object1000\0", 12)}, {65535, std::string("\013Object65535", 12)},
        {265, std::string("\012Object0265\0", 12)},  // after a five-digit name, the padding is back
    };
    for (const auto& [id, name] : table) {
        blocks.SetLayerNameDigits(id);
        EXPECT_EQ(TextAt(blocks.PsdObjectLayerBlock.data() + 106, 12), name) << id;
    }
}

}  // namespace
}  // namespace tessary
