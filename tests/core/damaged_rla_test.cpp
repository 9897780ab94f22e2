#include "fixture_files.h"
#include "image_limits.h"
#include "recording_link.h"

#include <gtest/gtest.h>

#include <functional>

namespace tessary {
namespace {

using testing::ImageOfIds;
using testing::PatternImage;
using testing::PutInFileBuffer;
using testing::RecordingLink;

void SetU32(std::vector<std::uint8_t>& file, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

std::vector<std::uint8_t> GoodFile() { return EncodeRla(PatternImage(70, 4, 3)); }

// A damaged file, made from a good one, and the message that refuses it.
struct DamageCase {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    std::string message;
};

class DamagedRlaTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedRlaTest, IsRefusedWithAMessageThatSaysWhy) {
    std::vector<std::uint8_t> file = GoodFile();
    GetParam().damage(file);
    RecordingLink link;
    Converter converter(link);
    PutInFileBuffer(converter, file);
    try {
        converter.DecodeImage();
        FAIL() << "decoded a damaged file";
    } catch (const EInvalidImage& error) {
        EXPECT_EQ(error.what(), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedRlaTest,
    ::testing::Values(
        DamageCase{"ShorterThanTheHeader", [](auto& f) { f.resize(600); },
                   "Damaged RLA file: the file has 600 bytes, less than the 740-byte header"},
        DamageCase{"RowOffsetTableCutShort", [](auto& f) { f.resize(740 + 10); },
                   "Damaged RLA file: the row offset table for 4 rows runs past the end of the file"},
        DamageCase{"RowOffsetAtTheEnd", [](auto& f) { SetU32(f, 740, static_cast<std::uint32_t>(f.size())); },
                   "Damaged RLA file: row 3 starts at offset " + std::to_string(GoodFile().size()) +
                       ", too close to the end of the file (" + std::to_string(GoodFile().size()) + " bytes)"},
        DamageCase{"RowOffsetFarBeyond", [](auto& f) { SetU32(f, 744, 0xFFFFFF); },
                   "Damaged RLA file: row 2 starts at offset 16777215, too close to the end of the file (" +
                       std::to_string(GoodFile().size()) + " bytes)"},
        DamageCase{"LastRowTruncated", [](auto& f) { f.resize(f.size() - 5); },
                   "Damaged RLA file: row 0 runs past the end of the file"},
        DamageCase{"ByteCountPastTheEnd",
                   [](auto& f) {
                       // The top row's first block is one long literal that the file is too short for.
                       const std::size_t top = (std::size_t{f[752 + 1]} << 16) | (f[752 + 2] << 8) | f[752 + 3];
                       f.resize(top + 2 + 1 + 20);
                       f[top + 2] = 0x80;
                   },
                   "Damaged RLA file: row 0 runs past the end of the file"},
        DamageCase{"AbsurdSize",
                   [](auto& f) {
                       SetU32(f, 0, 0xFFFFFF);
                       SetU32(f, 4, 0xFFFFFF);
                   },
                   "Image of 16777216 x 16777216 pixels is too large: the limit is 30000 x 30000 pixels"},
        DamageCase{"OneColumnTooWide", [](auto& f) { SetU32(f, 0, 30000); },
                   "Image of 30001 x 4 pixels is too large: the limit is 30000 x 30000 pixels"}),
    [](const auto& info) { return std::string(info.param.name); });

// Hostile but within bounds: the reader follows the data where the offsets point.
TEST(DamagedRla, RowOffsetIntoTheHeaderDecodesWithoutLeavingTheFile) {
    std::vector<std::uint8_t> file = EncodeRla(ImageOfIds(1, {5}));
    SetU32(file, 740, 0);
    RecordingLink link;
    Converter converter(link);
    PutInFileBuffer(converter, file);
    converter.DecodeImage();
    EXPECT_EQ(converter.State.LastIdIndex, 0);
}

TEST(DamagedRla, ARefusedFileLeavesTheSizeOfTheEarlierImage) {
    RecordingLink link;
    Converter converter(link);
    PutInFileBuffer(converter, EncodeRla(ImageOfIds(3, {1, 2, 3})));
    converter.DecodeImage();
    std::vector<std::uint8_t> file = GoodFile();
    SetU32(file, 0, 0xFFFFFF);
    PutInFileBuffer(converter, file);
    EXPECT_THROW(converter.DecodeImage(), EInvalidImage);
    EXPECT_EQ(converter.State.Width(), 3);
}

}  // namespace
}  // namespace tessary
