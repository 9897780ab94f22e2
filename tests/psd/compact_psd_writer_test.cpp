/*
 * Checks the compact PSD writer from its parts up to a finished file: the smallest box around each
 * ID's pixels, a layer row cut to a span of columns, and the records in which the boxes end up.
 * The box tests turn a plain list of IDs into runs and compare FindObjectBoxes with boxes written
 * by hand or found by a plain search. The row test takes the full-width row as its reference. The
 * record test decodes a small image, writes it and reads the bytes back at offsets that follow
 * from the file's layout.
 */
#include "compact_psd_writer.h"
#include "fixture_files.h"
#include "object_boxes.h"
#include "recording_link.h"
#include "srgb_profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

namespace tessary {
namespace {

using testing::Decode;
using testing::ImageOfIds;
using testing::PatternImage;
using testing::ReadBytes;
using testing::RecordingLink;
using testing::TempFolder;

struct BoxCase {
    const char* name;
    std::int32_t width;
    std::vector<std::uint16_t> ids;         // row by row, top row first
    std::map<int, ObjectBox> boxes;         // every other ID has no pixel
};

// The list must hold whole rows, since the height comes from dividing its size by the width: 12
// IDs at width 4 make 3 rows. Rows go in from the top, between Begin and End.
IdRuns RunsOf(const std::vector<std::uint16_t>& ids, std::int32_t width) {
    const auto height = static_cast<std::int32_t>(ids.size()) / width;
    IdRuns runs;
    runs.Begin(width, height, 0);
    for (std::int32_t y = 0; y < height; ++y) runs.SetRow(y, ids.data() + y * width);
    runs.End();
    return runs;
}

class ObjectBoxesTest : public ::testing::TestWithParam<BoxCase> {};

TEST_P(ObjectBoxesTest, EachIdGetsTheSmallestBoxAroundItsPixels) {
    const BoxCase& c = GetParam();
    const auto height = static_cast<std::int32_t>(c.ids.size()) / c.width;
    const ObjectBoxes boxes = FindObjectBoxes(RunsOf(c.ids, c.width), PixelRect{0, 0, c.width, height});
    // Going through the whole ID range also catches a box given to an ID without pixels, as when
    // 265 and 9 are mixed up because 265 - 256 = 9.
    for (int id = 0; id < kIdCount; ++id) {
        const auto want = c.boxes.find(id);
        if (want == c.boxes.end())
            EXPECT_TRUE(boxes[static_cast<std::uint16_t>(id)].Empty()) << "ID " << id;
        else
            EXPECT_EQ(boxes[static_cast<std::uint16_t>(id)], want->second) << "ID " << id;
    }
}

// Boxes are {top, left, bottom, right}, bottom and right one past the last pixel.
INSTANTIATE_TEST_SUITE_P(
    Planes, ObjectBoxesTest,
    ::testing::Values(
        BoxCase{"OnePixel", 1, {9}, {{9, {0, 0, 1, 1}}}},
        BoxCase{"RunsInARow", 6, {1, 1, 2, 2, 2, 1}, {{1, {0, 0, 1, 6}}, {2, {0, 2, 1, 5}}}},
        BoxCase{"PiecesAcrossAnEmptyRow", 4, {5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0}, {{5, {0, 0, 3, 3}}, {0, {0, 0, 3, 4}}}},
        BoxCase{"LaterRowsWidenBothSides", 5, {0, 0, 8, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 8},
                {{8, {0, 1, 3, 5}}, {0, {0, 0, 3, 5}}}},
        BoxCase{"HighestIdInTheLastPixel", 3, {0, 0, 0, 0, 0, 65535}, {{65535, {1, 2, 2, 3}}, {0, {0, 0, 2, 3}}}},
        BoxCase{"IdsAlikeInTheirLowByte", 3, {9, 265, 9}, {{9, {0, 0, 1, 3}}, {265, {0, 1, 1, 2}}}},
        BoxCase{"OneColumn", 1, {4, 3, 4}, {{4, {0, 0, 3, 1}}, {3, {1, 0, 2, 1}}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ObjectBoxes, AgreeWithAPixelByPixelSearch) {
    constexpr std::int32_t kWidth = 97, kHeight = 41;
    std::mt19937 random(5);
    std::vector<std::uint16_t> ids(kWidth * kHeight);
    std::uint16_t id = 0;
    for (std::uint16_t& v : ids) {
        // One draw in six picks a new ID, at most 39 * 1000 = 39000, which fits 16 bits. Otherwise
        // the last ID goes on, even into the next row, so runs meet the row edges at changing
        // columns.
        if (random() % 6 == 0) id = static_cast<std::uint16_t>(random() % 40 * 1000);  // runs of random length
        v = id;
    }
    ObjectBoxes want;
    for (std::int32_t y = 0; y < kHeight; ++y)
        for (std::int32_t x = 0; x < kWidth; ++x) {
            // Rows come from the top, so an ID's first pixel fixes Top and the current row sets
            // the bottom; only the sides need min and max. A first pixel at row 2, column 5 gives
            // {2, 5, 3, 6}; another at row 3, column 4 makes it {2, 4, 4, 6}.
            ObjectBox& box = want.Of(ids[y * kWidth + x]);
            box = box.Empty() ? ObjectBox{y, x, y + 1, x + 1}
                              : ObjectBox{box.Top, std::min(box.Left, x), y + 1, std::max(box.Right, x + 1)};
        }
    EXPECT_EQ(FindObjectBoxes(RunsOf(ids, kWidth), PixelRect{0, 0, kWidth, kHeight}), want);
}

TEST(CroppedLayerRow, IsThatPartOfTheWholeRow) {
    RecordingLink link;
    Converter converter(link);
    constexpr std::int32_t kWidth = 70;
    Decode(converter, EncodeRla(PatternImage(kWidth, 3, 5)));
    const std::vector<std::pair<std::int32_t, std::int32_t>> ranges{{0, kWidth}, {1, 69}, {69, 70}, {10, 11}, {5, 64}};
    for (const bool forced : {false, true}) {
        // Set before BuildLayer, so that the selection and its rows are built under the same
        // option.
        link.Checked = forced;
        for (const int id : {0, 3}) {
            const LayerSelection layer = converter.BuildLayer(static_cast<std::uint16_t>(id));
            for (std::int32_t row = 0; row < 3; ++row)
                for (int channel = 0; channel < 4; ++channel) {
                    // The ranges share one buffer, so bytes past right - left may still hold an
                    // earlier range's result; the comparison stops before them.
                    std::vector<std::uint8_t> whole(kWidth), part(kWidth, 0xEE);
                    converter.BuildLayerRow(layer, row, channel, whole.data());
                    for (const auto& [left, right] : ranges) {
                        converter.BuildLayerRow(layer, row, channel, part.data(), left, right);
                        // A cropped row starts at the buffer's first byte, not at its own column:
                        // for 69 to 70, part[0] must equal whole[69].
                        EXPECT_TRUE(std::equal(part.begin(), part.begin() + (right - left), whole.begin() + left))
                            << "forced " << forced << " ID " << id << " row " << row << " channel " << channel
                            << " columns " << left << "-" << right;
                    }
                }
        }
    }
}

// Highest byte first. Each byte is widened before its shift, because a byte of 0x80 or more
// shifted by 24 would not fit a signed int.
std::uint32_t U32At(const std::vector<std::uint8_t>& f, std::size_t at) {
    return (std::uint32_t{f[at]} << 24) | (std::uint32_t{f[at + 1]} << 16) | (std::uint32_t{f[at + 2]} << 8) | f[at + 3];
}

struct RecordCase {
    const char* name;
    bool forced;
    std::vector<ObjectBox> records;  // one per layer, in ascending ID
};

class CompactRecordsTest : public ::testing::TestWithParam<RecordCase> {};

// 5 x 3 pixels: IDs 0, 4 and 200, each with its own box; the forced background takes the canvas.
TEST_P(CompactRecordsTest, LayersTakeTheBoxesOfTheirObjectsAndTheCountMarksTransparency) {
    TempFolder folder;
    RecordingLink link;
    link.Checked = GetParam().forced;
    Converter converter(link);
    Decode(converter, EncodeRla(ImageOfIds(5, {4, 4, 4, 4, 4,  //
                                               4, 0, 0, 4, 200,  //
                                               4, 4, 4, 4, 200})));
    CompactPsdWriter writer(converter);
    writer.WritePsd(folder.Path("out.psd"));
    const std::vector<std::uint8_t> file = ReadBytes(folder.Path("out.psd"));

    // The layer count enters the offset because each layer has a 2-byte group ID: three layers put
    // the first record at 120 + 6 + 12 + 28 = 166 bytes plus the profile's size.
    const std::size_t layers = GetParam().records.size();
    // After the header block, the group IDs, resource 0x03EE, the sRGB profile, the counts.
    const std::size_t firstRecord = 120 + 2 * layers + 12 + SrgbProfile().size() + 28;
    // The count fills the two bytes before the first record; read as a signed 16-bit value, 0xFFFD
    // becomes -3.
    const auto count = static_cast<std::int16_t>((file[firstRecord - 2] << 8) | file[firstRecord - 1]);
    EXPECT_EQ(count, -static_cast<int>(layers)) << "the merged image's fourth channel is its transparency";
    for (std::size_t j = 0; j < layers; ++j) {
        // The records here are 118 bytes each, so an index is enough to find one. It opens with
        // top, left, bottom and right, 4 bytes each.
        const std::size_t at = firstRecord + 118 * j;
        const ObjectBox got{static_cast<std::int32_t>(U32At(file, at)), static_cast<std::int32_t>(U32At(file, at + 4)),
                            static_cast<std::int32_t>(U32At(file, at + 8)), static_cast<std::int32_t>(U32At(file, at + 12))};
        EXPECT_EQ(got, GetParam().records[j]) << "layer " << j;
    }
    // The layer info fills a multiple of 4 bytes; the global layer mask info's length, 0, closes
    // the section, and the merged image's rows, four channels of 3, fill the rest of the file.
    const std::size_t layerInfoAt = firstRecord - 2;
    // The layer info starts at its count; its own length lies 4 bytes before that and the
    // section's length 8 bytes before. The section is 8 longer because it also covers the layer
    // info's length field and the mask info's length.
    const std::uint32_t layerInfo = U32At(file, layerInfoAt - 4);
    EXPECT_EQ(layerInfo % 4, 0U);
    EXPECT_EQ(U32At(file, layerInfoAt - 8), layerInfo + 8) << "the section's length";
    // Keeps the reads below inside the file: 4 bytes of mask info length, 2 of compression and 12
    // row lengths of 2 bytes each.
    ASSERT_LT(layerInfoAt + layerInfo + 4 + 26, file.size());
    EXPECT_EQ(U32At(file, layerInfoAt + layerInfo), 0U);
    const std::size_t merged = layerInfoAt + layerInfo + 4;
    EXPECT_EQ((file[merged] << 8) | file[merged + 1], 1) << "PackBits";
    std::size_t rows = 0;
    for (std::size_t k = 0; k < 12; ++k) rows += (file[merged + 2 + 2 * k] << 8) | file[merged + 3 + 2 * k];
    // The packed rows follow the 26 bytes of compression and row lengths, so their sum must end
    // exactly at the end of the file, with nothing left over.
    EXPECT_EQ(merged + 26 + rows, file.size());
}

INSTANTIATE_TEST_SUITE_P(Options, CompactRecordsTest,
                         ::testing::Values(RecordCase{"Plain", false, {{1, 1, 2, 3}, {0, 0, 3, 5}, {1, 4, 3, 5}}},
                                           RecordCase{"ForcedBackground", true, {{0, 0, 3, 5}, {0, 0, 3, 5}, {1, 4, 3, 5}}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessary
