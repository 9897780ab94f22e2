#include "fixture_files.h"
#include "image_limits.h"
#include "layer_names.h"
#include "output_file.h"
#include "psd_writer.h"
#include "recording_link.h"
#include "srgb_profile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace tessary {
namespace {

using testing::Decode;
using testing::ImageOfIds;
using testing::PatternImage;
using testing::ReadBytes;
using testing::RecordingLink;
using testing::TempFolder;
using testing::WriteBytes;

std::uint32_t U32At(const std::vector<std::uint8_t>& f, std::size_t at) {
    return (std::uint32_t{f[at]} << 24) | (std::uint32_t{f[at + 1]} << 16) | (std::uint32_t{f[at + 2]} << 8) | f[at + 3];
}

class PsdWriterTest : public ::testing::Test {
protected:
    std::vector<std::uint8_t> Save(const RlaImage& image) {
        Decode(converter, EncodeRla(image));
        link.Bar1.clear();
        writer.WritePsd(folder.Path("out.psd"));
        return ReadBytes(folder.Path("out.psd"));
    }

    TempFolder folder;
    RecordingLink link;
    Converter converter{link};
    PsdWriter writer{converter};
};

TEST_F(PsdWriterTest, HundredByTwoImageWithOneIdIsLaidOutExactly) {
    const std::vector<std::uint8_t> file = Save(ImageOfIds(100, std::vector<std::uint8_t>(200, 7)));
    // The sRGB profile's resource closes the image resources, before the layer-and-mask section.
    const std::size_t icc = 12 + SrgbProfile().size();
    ASSERT_EQ(file.size(), 1946U + icc);
    EXPECT_EQ(U32At(file, 30), 106U + icc);    // image resources
    EXPECT_EQ(U32At(file, 140 + icc), 968U);   // layer-and-mask section after its length field
    EXPECT_EQ(U32At(file, 144 + icc), 960U);   // layer info after its length field
    const std::size_t merged = 144 + icc + 968;
    EXPECT_EQ(U32At(file, merged - 4), 0U);    // no global layer mask
    EXPECT_EQ(file[merged], 0x00);
    EXPECT_EQ(file[merged + 1], 0x01);
    EXPECT_EQ(file.size() - merged, 834U);
    // Four alike row-count tables (two rows of 102 bytes), then the rows.
    for (std::size_t row = 0; row < 8; ++row) {
        EXPECT_EQ(file[merged + 2 + 2 * row], 0x00);
        EXPECT_EQ(file[merged + 3 + 2 * row], 102);
    }
    // The first layer's channel data follows its record at once, opened by the compression word.
    EXPECT_EQ(file[120 + 2 + icc + 146], 0x00);
    EXPECT_EQ(file[120 + 2 + icc + 146 + 1], 0x01);
}

TEST_F(PsdWriterTest, FileSizeFollowsTheLayoutFormula) {
    for (const auto& [w, h, n] : {std::tuple{1, 1, 1}, std::tuple{64, 3, 4}, std::tuple{130, 5, 6}}) {
        const std::vector<std::uint8_t> file = Save(PatternImage(w, h, n));
        const std::uint64_t m = EncodedRowLength(w), u = ChannelDataLength(w, h);
        const std::uint64_t icc = 12 + SrgbProfile().size();
        // Records of 118 bytes leave the layer info 2 bytes short of a multiple of 4 when even in number.
        const std::uint64_t filling = n % 2 == 0 ? 2 : 0;
        EXPECT_EQ(file.size(), 154 + icc + 2 * n + (4 * u + 118) * n + filling + 8 * h + 4 * m * h) << w << "x" << h;
    }
}

// Resource 0x0400's target: the only layer, or the one above the lowest, as files of two or more
// layers without groups have always had it.
TEST_F(PsdWriterTest, LayerStateTargetsTheOnlyLayerOrTheOneAboveTheLowest) {
    for (const auto& [layers, target] : {std::pair{1, 0}, std::pair{2, 1}, std::pair{5, 1}}) {
        const std::vector<std::uint8_t> file = Save(PatternImage(8, 2, layers));
        EXPECT_EQ((file[106] << 8) | file[107], target) << layers << " layers";
    }
}

struct PackCase {
    std::int32_t width;
    std::vector<std::size_t> headerOffsets;  // where each packet's header stands in the row
    std::uint32_t length;
};

class PackRowTest : public ::testing::TestWithParam<PackCase> {};

TEST_P(PackRowTest, LiteralPacketsOfAtMost64Bytes) {
    RecordingLink link;
    Converter converter(link);
    PsdWriter writer(converter);
    const std::int32_t width = GetParam().width;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width));
    for (std::int32_t x = 0; x < width; ++x) row[x] = static_cast<std::uint8_t>(x * 7 + 1);
    writer.PrepareRowBuffers(width);
    ASSERT_EQ(writer.PackRow(row.data()), GetParam().length);
    std::vector<std::uint8_t> values;
    std::size_t at = 0;
    for (const std::size_t header : GetParam().headerOffsets) {
        ASSERT_EQ(at, header);
        const std::size_t count = writer.RowBuffer[at] + 1U;
        values.insert(values.end(), &writer.RowBuffer[at + 1], &writer.RowBuffer[at + 1] + count);
        at += 1 + count;
    }
    EXPECT_EQ(values, row);
}

INSTANTIATE_TEST_SUITE_P(Widths, PackRowTest,
                         ::testing::Values(PackCase{1, {0}, 2}, PackCase{64, {0}, 65}, PackCase{100, {0, 65}, 102},
                                           PackCase{128, {0, 65}, 130},
                                           PackCase{2017, {0, 65, 130, 195, 260, 325, 390, 455, 520, 585, 650, 715,
                                                           780, 845, 910, 975, 1040, 1105, 1170, 1235, 1300, 1365,
                                                           1430, 1495, 1560, 1625, 1690, 1755, 1820, 1885, 1950,
                                                           2015},
                                                    2049}),
                         [](const auto& info) { return "Width" + std::to_string(info.param.width); });

struct ProgressCase {
    int layers;
    std::vector<int> bar2;
};

class WriterProgressTest : public PsdWriterTest, public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(WriterProgressTest, TotalBarBeforeEachLayerThenHundredThenZero) {
    std::vector<std::uint8_t> ids;
    for (int id = 0; id < GetParam().layers; ++id) ids.push_back(static_cast<std::uint8_t>(id));
    Save(ImageOfIds(static_cast<std::int32_t>(ids.size()), ids));
    EXPECT_EQ(link.Bar2, GetParam().bar2);
    std::vector<int> bar1;
    for (int part = 0; part <= GetParam().layers; ++part) bar1.insert(bar1.end(), {0, 33, 66, 99});
    bar1.push_back(0);
    EXPECT_EQ(link.Bar1, bar1);
}

INSTANTIATE_TEST_SUITE_P(Layers, WriterProgressTest,
                         ::testing::Values(ProgressCase{1, {0, 100, 0}}, ProgressCase{2, {0, 50, 100, 0}},
                                           ProgressCase{3, {0, 50, 100, 100, 0}},
                                           ProgressCase{4, {0, 25, 50, 75, 100, 0}},
                                           ProgressCase{5, {0, 17, 33, 50, 67, 100, 0}},
                                           ProgressCase{6, {0, 12, 25, 38, 50, 62, 100, 0}}),
                         [](const auto& info) { return std::to_string(info.param.layers) + "Layers"; });

TEST_F(PsdWriterTest, SavingTwiceGivesTheSameFileAndTheOptionActsOnTheNextSave) {
    const RlaImage image = PatternImage(90, 6, 4);
    const std::vector<std::uint8_t> first = Save(image);
    writer.WritePsd(folder.Path("again.psd"));
    EXPECT_EQ(ReadBytes(folder.Path("again.psd")), first);
    link.Checked = true;
    writer.WritePsd(folder.Path("forced.psd"));
    EXPECT_NE(ReadBytes(folder.Path("forced.psd")), first);
}

TEST_F(PsdWriterTest, ObjectLayersAreNamedForTheirIds) {
    const std::vector<std::uint8_t> file = Save(ImageOfIds(4, {3, 9, 200, 42}));
    const std::string text(file.begin(), file.end());
    EXPECT_NE(text.find("Background"), std::string::npos);
    for (const char* name : {"Object0009", "Object0042", "Object0200"}) EXPECT_NE(text.find(name), std::string::npos) << name;
    EXPECT_EQ(text.find("Object0003"), std::string::npos);
}

TEST_F(PsdWriterTest, TooManyLayersForTwoGigabytesIsRefusedBeforeWriting) {
    RlaImage image = PatternImage(2048, 2048, 1);
    for (std::size_t p = 0; p < image.Pixels.size(); ++p) image.Pixels[p].ObjectId = static_cast<std::uint8_t>(p % 256);
    Decode(converter, EncodeRla(image));
    try {
        writer.WritePsd(folder.Path("big.psd"));
        FAIL();
    } catch (const EInvalidImage& error) {
        EXPECT_NE(std::string(error.what()).find("2048 x 2048 pixels with 256 layers is too large"), std::string::npos)
            << error.what();
        EXPECT_NE(std::string(error.what()).find("the limit is 2147483648 (2 GB); 124 of its layers would fit"), std::string::npos)
            << error.what();
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder.Root()));
}

// The size laid out before writing is the size written: 8 and 16 bits, a depth channel, a record
// that carries a Unicode name.
TEST_F(PsdWriterTest, StandardSizeIsTheSizeWritten) {
    const struct {
        std::int32_t width, height;
        int objects, sampleBytes;
        bool depthChannel, named;
    } table[] = {{1, 1, 1, 1, false, false}, {130, 5, 6, 1, true, false}, {65, 3, 4, 2, false, true}, {33, 7, 3, 2, true, true}};
    for (const auto& row : table) {
        RlaOptions options;
        options.KeepLowBytes = row.sampleBytes == 2;
        Decode(converter, EncodeRla(PatternImage(row.width, row.height, row.objects)), options);
        ConversionState& state = converter.State;
        if (row.named) state.LayerNames.back() = "Kugel Gr\xc3\xb6\xc3\x9f" "e";
        if (row.depthChannel) {
            state.Extras.Depth.EnsureCapacity(state.PixelCount());
            std::fill_n(state.Extras.Depth.Data(), state.PixelCount(), -10.0F);
            state.Extras.HasDepth = state.Extras.AnyCovered = true;
            state.Extras.Nearest = state.Extras.Farthest = -10.0F;
        }
        writer.SampleBytes = row.sampleBytes;
        const std::uint64_t size = writer.StandardSize();
        writer.WritePsd(folder.Path("out.psd"));
        EXPECT_EQ(ReadBytes(folder.Path("out.psd")).size(), size) << row.width << " x " << row.height << ", " << row.sampleBytes;
    }
}

// Where the standard form reaches a PSD file's 2 GB: a 4K frame holds 62 full-canvas layers at 8
// bits, 30 at 16, and a 30,000-pixel square not even one.
TEST(StandardSize, TheLineLiesAtTwoGigabytes) {
    const struct {
        std::int32_t width, height, layers;
        int sampleBytes;
    } table[] = {{3840, 2160, 62, 1}, {3840, 2160, 30, 2}, {2048, 2048, 124, 1}, {30000, 30000, 0, 1}};
    for (const auto& row : table) {
        RecordingLink link;
        Converter converter(link);
        ConversionState& state = converter.State;
        state.LastColumn = row.width - 1;
        state.LastRow = row.height - 1;
        PsdWriter writer(converter);
        writer.SampleBytes = row.sampleBytes;
        const auto sizeWith = [&](std::int32_t layers) {
            state.LastIdIndex = layers - 1;
            state.LayerNames = {"Background"};
            for (std::int32_t k = 1; k < layers; ++k) state.LayerNames.push_back(ObjectLayerName(k));
            return writer.StandardSize();
        };
        if (row.layers > 0) {
            EXPECT_LT(sizeWith(row.layers), kPsdFileLimit) << row.width << " x " << row.height;
        }
        EXPECT_GE(sizeWith(row.layers + 1), kPsdFileLimit) << row.width << " x " << row.height;
    }
    EXPECT_EQ(kPsdFileLimit, 2147483648U);
}

#ifndef _WIN32
// A file-size limit makes the write fail part-way, as a full disk does.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

TEST_F(PsdWriterTest, AFailedSaveLeavesTheExistingFileAndNoPartialFile) {
    Decode(converter, EncodeRla(PatternImage(600, 600, 8)));
    const std::string target = folder.Path("out.psd");
    WriteBytes(target, {1, 2, 3});
    try {
        FileSizeLimit limit(4 << 20);  // fails in the third layer
        writer.WritePsd(target);
        FAIL() << "the save went through";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.ErrorCode, kDiskFull);
        EXPECT_STREQ(error.what(), "Disk full");
    }
    EXPECT_EQ(ReadBytes(target), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(testing::NamesIn(folder.Root()), std::set<std::string>{"out.psd"});
    EXPECT_NE(link.Bar2.back(), 0) << "a failed save keeps its last progress";
}
#endif

TEST_F(PsdWriterTest, SavingIntoAMissingFolderIsAnInvalidFilename) {
    Decode(converter, EncodeRla(PatternImage(4, 4, 2)));
    try {
        writer.WritePsd(folder.Path("gone/out.psd"));
        FAIL();
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.ErrorCode, kPathNotFound);
    }
}

}  // namespace
}  // namespace tessary
