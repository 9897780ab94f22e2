#include "fixture_files.h"
#include "recording_link.h"
#include "rla_reader.h"

#include <gtest/gtest.h>

namespace tessary {
namespace {

using testing::Decode;
using testing::DecodedPixel;
using testing::ImageOfIds;
using testing::PatternImage;
using testing::PutInFileBuffer;
using testing::RecordingLink;

// One channel block decoded into a row of `width` pixels.
struct ChannelCase {
    const char* name;
    std::int32_t width;
    std::vector<std::uint8_t> block;
    std::vector<std::uint8_t> pixels;  // the Green field of each pixel of the row
    std::size_t consumed;
};

class DecodeChannelTest : public ::testing::TestWithParam<ChannelCase> {};

TEST_P(DecodeChannelTest, GivesThePixelsAndEndsAfterThePacketThatCompletesTheRow) {
    const ChannelCase& c = GetParam();
    RecordingLink link;
    Converter converter(link);
    std::vector<std::uint8_t> bytes = c.block;
    bytes.insert(bytes.end(), {0xEE, 0xEE});  // whatever follows the block
    PutInFileBuffer(converter, bytes);
    converter.State.LastColumn = c.width - 1;
    converter.State.LastRow = 0;
    converter.State.Picture.EnsureCapacity(kPictureSlots * static_cast<std::size_t>(c.width));
    RlaSource source;
    const RlaOptions options;
    RlaReader reader(converter.FileBuffer, options, link, converter.State, source);

    reader.DecodeChannel(1);

    std::vector<std::uint8_t> got;
    for (std::int32_t x = 0; x < c.width; ++x) got.push_back(converter.State.Plane(kGreenSlot)[x]);
    EXPECT_EQ(got, c.pixels);
    EXPECT_EQ(reader.ReadPosition(), c.consumed);
}

std::vector<std::uint8_t> Repeated(std::size_t count, std::uint8_t value) { return std::vector<std::uint8_t>(count, value); }

std::vector<std::uint8_t> LiteralBlock128() {
    std::vector<std::uint8_t> block{0x00, 0x81, 0x80};
    for (int i = 0; i < 128; ++i) block.push_back(static_cast<std::uint8_t>(i));
    return block;
}

std::vector<std::uint8_t> Ramp128() {
    std::vector<std::uint8_t> values;
    for (int i = 0; i < 128; ++i) values.push_back(static_cast<std::uint8_t>(i));
    return values;
}

INSTANTIATE_TEST_SUITE_P(
    Packets, DecodeChannelTest,
    ::testing::Values(
        ChannelCase{"RunOfOne", 1, {0x00, 0x02, 0x00, 0x42}, {0x42}, 4},
        ChannelCase{"RunOf128", 128, {0x00, 0x02, 0x7F, 0x42}, Repeated(128, 0x42), 4},
        ChannelCase{"LiteralOfOne", 1, {0x00, 0x02, 0xFF, 0x42}, {0x42}, 4},
        ChannelCase{"LiteralOf128", 128, LiteralBlock128(), Ramp128(), 3 + 128},
        ChannelCase{"TwoRuns", 4, {0x00, 0x04, 0x01, 0x10, 0x01, 0x20}, {0x10, 0x10, 0x20, 0x20}, 6},
        ChannelCase{"FreshCountWhenTheBudgetRunsOut", 4, {0x00, 0x01, 0x01, 0x10, 0x00, 0x02, 0x01, 0x20},
                    {0x10, 0x10, 0x20, 0x20}, 8},
        ChannelCase{"RunOvershootingTheRow", 3, {0x00, 0x03, 0x7F, 0x55}, {0x55, 0x55, 0x55}, 4},
        ChannelCase{"LiteralOvershootingTheRowIsConsumedWhole", 2, {0x00, 0x05, 0xFC, 1, 2, 3, 4}, {1, 2}, 7},
        // The count still had budget left: what follows the completing packet is not skipped.
        ChannelCase{"CountNeverSkipsAhead", 2, {0x00, 0x09, 0x01, 0x33}, {0x33, 0x33}, 4},
        ChannelCase{"ZeroCountTakesAFreshOneAfterThePacket", 3, {0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x01, 0x08},
                    {0x07, 0x08, 0x08}, 8}),
    [](const auto& info) { return std::string(info.param.name); });

// The file's bytes for a 2-row image whose rows each hold six run blocks of one value.
std::vector<std::uint8_t> TwoRowFile(std::uint8_t topValue, std::uint8_t bottomValue) {
    std::vector<std::uint8_t> file(740 + 8, 0);
    file[3] = 0;  // one column
    file[7] = 1;  // two rows
    file[416] = 0x4F;
    auto appendRow = [&](std::uint8_t value) {
        const auto at = static_cast<std::uint32_t>(file.size());
        for (int block = 0; block < 6; ++block) file.insert(file.end(), {0x00, 0x02, 0x00, value});
        return at;
    };
    const std::uint32_t a = appendRow(bottomValue);
    const std::uint32_t b = appendRow(topValue);
    file[740 + 2] = static_cast<std::uint8_t>(a >> 8);
    file[740 + 3] = static_cast<std::uint8_t>(a);
    file[744 + 2] = static_cast<std::uint8_t>(b >> 8);
    file[744 + 3] = static_cast<std::uint8_t>(b);
    return file;
}

TEST(DecodeImage, StoredRowsRunBottomFirst) {
    RecordingLink link;
    Converter converter(link);
    Decode(converter, TwoRowFile(0xAA, 0xBB));
    EXPECT_EQ(DecodedPixel(converter.State, 0).Red, 0xAA);
    EXPECT_EQ(DecodedPixel(converter.State, 1).Red, 0xBB);
}

TEST(DecodeImage, SizeWordsKeepTheirLow24Bits) {
    RecordingLink link;
    Converter converter(link);
    std::vector<std::uint8_t> file = EncodeRla(ImageOfIds(257, std::vector<std::uint8_t>(257, 0)));
    file[0] = 0x12;  // ignored high byte
    Decode(converter, file);
    EXPECT_EQ(converter.State.LastColumn, 256);
    EXPECT_EQ(converter.State.LastRow, 0);
}

TEST(DecodeImage, ProgressOfNineRowsHalvesToEvenThenResets) {
    RecordingLink link;
    Converter converter(link);
    Decode(converter, EncodeRla(ImageOfIds(2, std::vector<std::uint8_t>(18, 0))));
    EXPECT_EQ(link.Bar1, (std::vector<int>{0, 12, 25, 38, 50, 62, 75, 88, 100, 0}));
    EXPECT_TRUE(link.Bar2.empty());
}

TEST(DecodeImage, OneRowImageReachesHundredThenResets) {
    RecordingLink link;
    Converter converter(link);
    Decode(converter, EncodeRla(ImageOfIds(5, {3, 3, 4, 4, 3})));
    EXPECT_EQ(link.Bar1, (std::vector<int>{100, 0}));
    EXPECT_EQ(converter.State.LastIdIndex, 1);
}

struct CensusCase {
    const char* name;
    std::vector<std::uint8_t> ids;
    std::vector<std::uint8_t> expected;
};

class CensusTest : public ::testing::TestWithParam<CensusCase> {};

TEST_P(CensusTest, ListsEachIdOnceInAscendingOrder) {
    RecordingLink link;
    Converter converter(link);
    Decode(converter, EncodeRla(ImageOfIds(static_cast<std::int32_t>(GetParam().ids.size()), GetParam().ids)));
    const ConversionState& s = converter.State;
    std::vector<std::uint8_t> listed(s.ObjectIdList.begin(), s.ObjectIdList.begin() + s.LastIdIndex + 1);
    EXPECT_EQ(listed, GetParam().expected);
}

std::vector<std::uint8_t> AllIds(bool descending) {
    std::vector<std::uint8_t> ids;
    for (int i = 0; i < 256; ++i) ids.push_back(static_cast<std::uint8_t>(descending ? 255 - i : i));
    return ids;
}

INSTANTIATE_TEST_SUITE_P(Ids, CensusTest,
                         ::testing::Values(CensusCase{"Unsorted", {200, 7, 0, 7}, {0, 7, 200}},
                                           CensusCase{"OneId", {9, 9, 9}, {9}},
                                           CensusCase{"All256", AllIds(true), AllIds(false)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DecodeImage, ANewLoadReplacesTheCensus) {
    RecordingLink link;
    Converter converter(link);
    Decode(converter, EncodeRla(ImageOfIds(3, {0, 3, 9})));
    Decode(converter, EncodeRla(ImageOfIds(2, {4, 4})));
    EXPECT_EQ(converter.State.LastIdIndex, 0);
    EXPECT_EQ(converter.State.ObjectIdList[0], 4);
}

struct EncodingCase {
    const char* name;
    std::int32_t width;
    std::int32_t height;
    RlaEncoding encoding;
};

class RoundTripTest : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(RoundTripTest, DecodesEveryChannelOfEveryPixel) {
    const EncodingCase& c = GetParam();
    const RlaImage image = PatternImage(c.width, c.height, 5);
    RecordingLink link;
    Converter converter(link);
    Decode(converter, EncodeRla(image, c.encoding));
    ASSERT_EQ(converter.State.Width(), c.width);
    ASSERT_EQ(converter.State.Height(), c.height);
    for (std::size_t p = 0; p < image.Pixels.size(); ++p) {
        SourcePixel want = image.Pixels[p];
        want.Extra = 0;  // decoded, and not kept: no output shows it
        const SourcePixel got = DecodedPixel(converter.State, p);
        ASSERT_TRUE(want == got) << "pixel " << p;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, RoundTripTest,
    ::testing::Values(EncodingCase{"OnePixel", 1, 1, {}}, EncodingCase{"OneColumn", 1, 40, {}},
                      EncodingCase{"Mixed", 300, 7, {}},
                      EncodingCase{"Literals", 300, 7, {PacketStyle::Literals, false, false}},
                      EncodingCase{"Runs", 300, 7, {PacketStyle::Runs, false, false}},
                      EncodingCase{"FreshCounts", 300, 7, {PacketStyle::Mixed, true, false}},
                      EncodingCase{"OvershootingRuns", 300, 7, {PacketStyle::Runs, false, true}},
                      EncodingCase{"WideOvershoot", 2100, 3, {PacketStyle::Runs, true, true}}),
    [](const auto& info) { return std::string(info.param.name); });

// A store that once held a larger image is reused; a later, larger image grows it.
TEST(DecodeImage, StoresFollowTheImageSize) {
    RecordingLink link;
    Converter converter(link);
    for (const auto& [w, h] : {std::pair{50, 40}, std::pair{10, 3}, std::pair{1100, 1030}}) {
        const RlaImage image = PatternImage(w, h, 3);
        Decode(converter, EncodeRla(image));
        const std::size_t last = image.Pixels.size() - 1;
        EXPECT_EQ(DecodedPixel(converter.State, last).Red, image.Pixels[last].Red) << w << "x" << h;
    }
}

// Beyond 16 MiB a row offset needs all 32 bits; below, its first byte is ignored.
TEST(DecodeImage, RowOffsetsOfLargeFilesUseAll32Bits) {
    RecordingLink link;
    Converter converter(link);
    std::vector<std::uint8_t> file = EncodeRla(ImageOfIds(1, {5}));
    const std::size_t rowAt = 0x01000100;
    std::vector<std::uint8_t> row(file.begin() + 744, file.end());
    file.resize(rowAt, 0);
    for (std::uint8_t& b : row) {
        if (b == 5) b = 6;  // the object ID the far row gives
    }
    file.insert(file.end(), row.begin(), row.end());
    file[740] = 0x01;
    file[741] = 0x00;
    file[742] = 0x01;
    file[743] = 0x00;
    Decode(converter, file);
    EXPECT_EQ(DecodedPixel(converter.State, 0).ObjectId, 6);
}

TEST(DecodeImage, RowOffsetsOfSmallFilesIgnoreTheirFirstByte) {
    RecordingLink link;
    Converter converter(link);
    std::vector<std::uint8_t> file = EncodeRla(ImageOfIds(1, {5}));
    file[740] = 0x7F;
    Decode(converter, file);
    EXPECT_EQ(DecodedPixel(converter.State, 0).ObjectId, 5);
}

}  // namespace
}  // namespace tessary
