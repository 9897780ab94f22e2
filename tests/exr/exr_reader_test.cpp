#include "cryptomatte_manifest.h"
#include "exr_reader.h"
#include "fixture_files.h"
#include "image_limits.h"
#include "murmur_hash.h"
#include "psd_writer.h"
#include "recording_link.h"
#include "rla_loader.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfOutputFile.h>
#include <ImfStringAttribute.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace tessary {
namespace {

using testing::ReadBytes;
using testing::RecordingLink;
using testing::TempFolder;
using testing::WriteBytes;

// A small EXR of float channels, each given pixel by pixel, and string attributes.
struct ExrFile {
    int Width = 2, Height = 1;
    std::map<std::string, std::vector<float>> Channels;
    std::map<std::string, std::string> Attributes;

    void Write(const std::string& path) const {
        Imf::Header header(Width, Height);
        for (const auto& [name, value] : Attributes) header.insert(name, Imf::StringAttribute(value));
        Imf::FrameBuffer buffer;
        for (const auto& [name, pixels] : Channels) {
            header.channels().insert(name, Imf::Channel(Imf::FLOAT));
            buffer.insert(name, Imf::Slice(Imf::FLOAT, const_cast<char*>(reinterpret_cast<const char*>(pixels.data())),
                                           sizeof(float), sizeof(float) * Width));
        }
        Imf::OutputFile file(path.c_str(), header);
        file.setFrameBuffer(buffer);
        file.writePixels(Height);
    }
};

float AsFloat(std::uint32_t id) {
    float value;
    std::memcpy(&value, &id, sizeof value);
    return value;
}

const std::uint32_t kBall = CryptomatteId("ball"), kCube = CryptomatteId("cube");

// Two pixels: the ball whole, then the ball a quarter and the cube three quarters.
ExrFile TwoObjects() {
    ExrFile file;
    file.Channels = {{"R", {0.5F, 1.0F}}, {"G", {0.25F, 0.5F}}, {"B", {0.0F, 0.0F}}, {"A", {1.0F, 1.0F}},
                     {"cm00.R", {AsFloat(kBall), AsFloat(kCube)}}, {"cm00.G", {1.0F, 0.75F}},
                     {"cm00.B", {0.0F, AsFloat(kBall)}}, {"cm00.A", {0.0F, 0.25F}}};
    file.Attributes = {{"cryptomatte/abc1234/name", "cm"},
                       {"cryptomatte/abc1234/hash", "MurmurHash3_32"},
                       {"cryptomatte/abc1234/conversion", "uint32_to_float32"},
                       {"cryptomatte/abc1234/manifest", R"({"ball":")" + HexId(kBall) + R"(","cube":")" + HexId(kCube) + "\"}"}};
    return file;
}

struct Decoded {
    RecordingLink link;
    Converter converter{link};
};

void Load(Decoded& decoded, const std::string& path) {
    ASSERT_EQ(LoadRlaFile(decoded.converter, path), LoadOutcome::Decoded);
}

// What the load says when it refuses the file, or "decoded".
std::string Refusal(const std::string& path) {
    Decoded d;
    try {
        LoadRlaFile(d.converter, path);
        return "decoded";
    } catch (const EInvalidImage& error) {
        return error.what();
    }
}

std::vector<int> LayerRow16(const Converter& converter, std::uint16_t id, int channel) {
    const ConversionState& s = converter.State;
    std::vector<std::uint8_t> row(2 * static_cast<std::size_t>(s.Width()));
    converter.BuildLayerRow16(converter.BuildLayer(id), 0, channel, row.data(), 0, s.Width());
    std::vector<int> values;
    for (std::size_t k = 0; k < row.size(); k += 2) values.push_back((row[k] << 8) | row[k + 1]);
    return values;
}

TEST(ExrReaderTest, SharedPixelStacksItsLayersByTotalCoverage) {
    TempFolder folder;
    TwoObjects().Write(folder.Path("in.exr"));
    Decoded d;
    Load(d, folder.Path("in.exr"));
    const ConversionState& s = d.converter.State;
    // The ball covers 1.25 pixels, the cube 0.75: the ball lies lowest.
    EXPECT_EQ(s.LayerNames, (std::vector<std::string>{"ball", "cube"}));
    // Where both lie, the cube above shows its own coverage (0.75) and the ball below fills what
    // it leaves (0.25 of 0.25): opaque.
    EXPECT_EQ(LayerRow16(d.converter, 1, 0), (std::vector<int>{65535, 65535}));
    EXPECT_EQ(LayerRow16(d.converter, 2, 0), (std::vector<int>{0, 49151}));
    // Straight colour in sRGB: 0.5 linear is 0.7354 encoded, 0.25 is 0.5371.
    EXPECT_NEAR(LayerRow16(d.converter, 1, 1)[0], 0.7354 * 65535, 8);
    EXPECT_NEAR(LayerRow16(d.converter, 2, 2)[1], 0.7354 * 65535, 8);
    EXPECT_NEAR(LayerRow16(d.converter, 1, 2)[0], 0.5371 * 65535, 8);
}

// TwoObjects with its manifest in "names.json" beside it.
ExrFile WithSidecar() {
    ExrFile file = TwoObjects();
    file.Attributes.erase("cryptomatte/abc1234/manifest");
    file.Attributes["cryptomatte/abc1234/manif_file"] = "names.json";
    return file;
}

TEST(ExrReaderTest, SidecarManifestNamesTheLayers) {
    TempFolder folder;
    WithSidecar().Write(folder.Path("in.exr"));
    const std::string json = R"({"ball":")" + HexId(kBall) + "\"}";
    WriteBytes(folder.Path("names.json"), std::vector<std::uint8_t>(json.begin(), json.end()));
    Decoded d;
    Load(d, folder.Path("in.exr"));
    EXPECT_EQ(d.converter.State.LayerNames, (std::vector<std::string>{"ball", HexId(kCube)}));
}

TEST(ExrReaderTest, FromStandardInputTheSidecarsIdsNameTheLayers) {
    TempFolder folder;
    WithSidecar().Write(folder.Path("in.exr"));
    Decoded d;
    testing::PutInFileBuffer(d.converter, ReadBytes(folder.Path("in.exr")));
    DecodeOpenExr(d.converter, "-");
    EXPECT_EQ(d.converter.State.LayerNames, (std::vector<std::string>{HexId(kBall), HexId(kCube)}));
    EXPECT_EQ(d.converter.State.Warnings.size(), 1U);
}

struct RefusalCase {
    const char* name;
    std::map<std::string, std::string> attributes;  // over TwoObjects' own; "" removes one
    const char* message;                             // what the refusal says
};

class ExrRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ExrRefusalTest, RefusalNamesWhatIsWrong) {
    TempFolder folder;
    ExrFile file = TwoObjects();
    for (const auto& [name, value] : GetParam().attributes) {
        if (value.empty())
            file.Attributes.erase(name);
        else
            file.Attributes[name] = value;
    }
    file.Write(folder.Path("in.exr"));
    const std::string refusal = Refusal(folder.Path("in.exr"));
    EXPECT_NE(refusal.find(GetParam().message), std::string::npos) << refusal;
}

INSTANTIATE_TEST_SUITE_P(
    Attributes, ExrRefusalTest,
    ::testing::Values(RefusalCase{"NoCryptomatte", {{"cryptomatte/abc1234/name", ""}}, "without Cryptomatte"},
                      RefusalCase{"WrongHash", {{"cryptomatte/abc1234/hash", "MD5"}}, "'MD5'"},
                      RefusalCase{"WrongConversion", {{"cryptomatte/abc1234/conversion", "uint32_to_float16"}}, "'uint32_to_float16'"},
                      RefusalCase{"NoRanks", {{"cryptomatte/abc1234/name", "other"}}, "no rank channels"},
                      RefusalCase{"SidecarAbove",
                                  {{"cryptomatte/abc1234/manifest", ""}, {"cryptomatte/abc1234/manif_file", "../names.json"}},
                                  "relative path"}),
    [](const auto& info) { return std::string(info.param.name); });

// More objects than a PSD's layers can hold, one pixel each, are refused as in an RLA file.
TEST(ExrReaderTest, MoreIdsThanAPsdHoldsAreRefused) {
    TempFolder folder;
    ExrFile file = TwoObjects();
    file.Width = 8001;
    file.Channels.clear();
    for (const char* name : {"R", "G", "B", "A", "cm00.G"}) file.Channels[name].assign(8001, 1.0F);
    for (const char* name : {"cm00.B", "cm00.A"}) file.Channels[name].assign(8001, 0.0F);
    for (int k = 0; k < 8001; ++k) file.Channels["cm00.R"].push_back(AsFloat(CryptomatteId("object" + std::to_string(k))));
    file.Write(folder.Path("crowded.exr"));
    Decoded d;
    Load(d, folder.Path("crowded.exr"));
    try {
        PsdWriter(d.converter).WritePsd(folder.Path("crowded.psd"));
        ADD_FAILURE() << "written";
    } catch (const EInvalidImage& error) {
        EXPECT_STREQ(error.what(), "8001 object IDs: a PSD holds at most 8,000 layers");
    }
}

// The library's check stops a damaged file before decoding, and opening it gives its reason.
TEST(ExrReaderTest, DamagedFileGivesTheLibrarysReason) {
    TempFolder folder;
    TwoObjects().Write(folder.Path("in.exr"));
    const std::vector<std::uint8_t> whole = ReadBytes(folder.Path("in.exr"));
    for (const std::size_t size : {std::size_t{8}, whole.size() / 2, whole.size() - 4}) {
        WriteBytes(folder.Path("cut.exr"), std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<long>(size)));
        const std::string refusal = Refusal(folder.Path("cut.exr"));
        EXPECT_TRUE(refusal.starts_with("Damaged OpenEXR file: ")) << size << " bytes: " << refusal;
    }
}

// The library sets aside what a string attribute declares before reading it, and reads a value of
// fixed type, or a channel list, whole whatever its declared length, losing its place.
TEST(ExrReaderTest, AttributeLengthsAreCheckedBeforeTheLibraryReadsThem) {
    struct Case {
        std::string attribute;  // name and type
        std::uint8_t length[4];
        const char* refusal;
    };
    const Case cases[] = {
        {std::string("cryptomatte/abc1234/name") + '\0' + "string", {0xFF, 0xFF, 0xFF, 0x7F},
         "attribute 'cryptomatte/abc1234/name' declares 2147483647 bytes, more than the file holds"},
        {std::string("dataWindow") + '\0' + "box2i", {17, 0, 0, 0}, "attribute 'dataWindow' declares 17 bytes for its box2i of 16"},
        // Eight channels: 36 bytes of names, 8 x 16 of fields, the closing NUL, and one byte more.
        {std::string("channels") + '\0' + "chlist", {166, 0, 0, 0},
         "attribute 'channels' holds a channel list that does not end where its value does"},
    };
    TempFolder folder;
    TwoObjects().Write(folder.Path("in.exr"));
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = ReadBytes(folder.Path("in.exr"));
        const std::string attribute = c.attribute + '\0';
        const auto at = std::search(bytes.begin(), bytes.end(), attribute.begin(), attribute.end()) + static_cast<long>(attribute.size());
        ASSERT_LT(at + 4, bytes.end()) << c.refusal;
        std::copy(c.length, c.length + 4, at);
        WriteBytes(folder.Path("damaged.exr"), bytes);
        EXPECT_EQ(Refusal(folder.Path("damaged.exr")), std::string("Damaged OpenEXR file: ") + c.refusal);
    }
}

}  // namespace
}  // namespace tessary
